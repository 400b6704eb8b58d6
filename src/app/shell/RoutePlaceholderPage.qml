import QtQuick
import Velnoria
import Velnoria.Core

// Stands in for a routed page whose own work has not landed: the route's
// title and the location, inside the shell's frame.
RoutePageFrame {
    id: placeholder

    property string routeName: ""
    readonly property var titles: ({
        home: L10n.chromeNavHome, explore: L10n.chromeNavExplore, exploreRail: L10n.shellRouteExploreRail,
        library: L10n.chromeNavLibrary, libraryPlaylist: L10n.shellRoutePlaylist,
        libraryArtists: L10n.shellRouteFollowedArtists, librarySection: L10n.chromeNavLibrary,
        trackDetail: L10n.shellRouteTrack, albumDetail: L10n.shellRouteAlbum, movieDetail: L10n.shellRouteMovie,
        seriesDetail: L10n.shellRouteSeries, artistDetail: L10n.shellRouteArtist,
        podcastDetail: L10n.shellRoutePodcast, auth: L10n.shellTabProfile, profile: L10n.shellRoutePlaybackProfile,
        accountEdit: L10n.shellRouteAccountEdit, profilesManage: L10n.shellRouteProfiles,
        profileCreate: L10n.shellRouteProfileCreate, profileEdit: L10n.shellRouteProfileEdit,
        settings: L10n.moreSheetSettings, downloads: L10n.shellDownloads, devices: L10n.shellRouteDevices,
        releases: L10n.shellRouteReleases, login: L10n.shellRouteLogin, register: L10n.shellRouteRegister,
        forgotPassword: L10n.shellRouteForgotPassword, resetPassword: L10n.shellRouteResetPassword
    })

    title: titles[routeName] || ""
    focus: true

    Flickable {
        id: flick
        objectName: "placeholder-flick"
        anchors.fill: parent
        contentHeight: column.height + AppShellScope.bottomInset + 48
        clip: true
        activeFocusOnTab: true
        focus: true

        // The shell hides its compact tab bar from these reports.
        property real lastY: 0
        onContentYChanged: {
            if (AppShellScope.controller && flick.dragging)
                AppShellScope.controller.scrollUpdate(contentY - lastY, contentY, true)
            lastY = contentY
        }
        onMovementEnded: if (AppShellScope.controller) AppShellScope.controller.scrollEnd(contentY, originY)

        Column {
            id: column
            x: 32
            y: 32
            width: flick.width - 64
            spacing: 12
            KitText {
                width: parent.width
                text: placeholder.title
                textFormat: Text.PlainText
                font.pixelSize: 28
            }
            KitText {
                width: parent.width
                text: L10n.shellPlaceholderNote
                textFormat: Text.PlainText
                opacity: 0.7
            }
            KitText {
                width: parent.width
                // Locations are Latin; they read left to right in either language.
                text: "\u2066" + Router.location + "\u2069"
                // The isolate reads left to right; the line still starts at
                // the page's leading edge.
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                opacity: 0.54
                wrapMode: Text.WrapAnywhere
            }
        }
    }
}
