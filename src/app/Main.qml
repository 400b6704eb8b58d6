import QtQuick
import QtQuick.Window
import Velnoria.Core
import Velnoria

Window {
    id: root
    width: 1280
    height: 800
    visible: true
    // While the gate shows, the title speaks the gate's language (the
    // device's or the stored one); the app's texts are not loaded yet.
    title: root.booted || root.gate === null ? L10n.appWindowTitle : root.gate.texts.windowTitle
    color: Theme.background

    // The location asked for on the command line; the router takes it over.
    property string initialLocation: "/"
    // The start: the gate shows until the configuration is ready and the
    // wiring and the splash floor are over; none (a test) opens at once.
    property AppBootstrap bootstrap: null
    property GateViewModel gate: null
    readonly property bool booted: bootstrap === null || bootstrap.booted

    Loader {
        id: gateLoader
        anchors.fill: parent
        // Kept through the cross-fade, then released.
        active: !root.booted || page.opacity < 1
        focus: !root.booted
        opacity: 1 - page.opacity
        sourceComponent: BootstrapGate { model: root.gate; focus: true }
    }

    Item {
        id: page
        anchors.fill: parent
        // The app fades in over 350 ms and grows from 0.98 as the gate goes.
        opacity: root.booted ? 1 : 0
        scale: 0.98 + 0.02 * opacity
        Behavior on opacity { enabled: !Theme.reducedMotion; NumberAnimation { duration: 350 } }
        visible: opacity > 0
        // Persian mirrors every layout below the root.
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        // The kit's text takes the surrounding text colour from the palette.
        palette.windowText: Theme.textColor

        // On a television everything stands inside the overscan padding.
        TvDensity {
            objectName: "app-tv-density"
            anchors.fill: parent
            Loader {
                anchors.fill: parent
                active: root.booted
                focus: root.booted
                sourceComponent: RouteHost {
                    focus: true
                    pages: ({ "home": homePage, "explore": explorePage, "exploreRail": exploreRailPage,
                              "settings": settingsPage, "devices": devicesPage, "releases": releasesPage,
                              "library": libraryPage, "librarySection": librarySectionPage,
                              "libraryPlaylist": libraryPlaylistPage, "libraryArtists": libraryArtistsPage,
                              "auth": accountHubPage, "profile": playbackProfilePage, "profilesManage": profilesPage,
                              "profileCreate": profileEditorPage, "profileEdit": profileEditorPage,
                              "login": loginPage, "register": registerPage,
                              "forgotPassword": forgotPasswordPage, "resetPassword": resetPasswordPage,
                              "accountEdit": accountEditPage,
                              "trackDetail": trackPage, "albumDetail": albumPage, "artistDetail": artistPage,
                              "movieDetail": moviePage, "seriesDetail": seriesPage, "podcastDetail": podcastPage,
                              "downloads": downloadsPage })
                }
            }
        }
        Component {
            id: homePage
            HomeScreen {}
        }
        Component {
            id: explorePage
            ExploreScreen {}
        }
        Component {
            id: exploreRailPage
            ExploreRailScreen {}
        }
        Component { id: settingsPage; SettingsScreen {} }
        Component { id: devicesPage; DevicesScreen {} }
        Component { id: releasesPage; ReleasesScreen {} }
        Component { id: libraryPage; LibraryHubScreen {} }
        Component { id: librarySectionPage; LibrarySectionScreen {} }
        Component { id: libraryPlaylistPage; PlaylistDetailScreen {} }
        Component { id: libraryArtistsPage; FollowedArtistsScreen {} }
        Component {
            id: accountHubPage
            ProfileScreen {}
        }
        Component {
            id: playbackProfilePage
            PlaybackProfileScreen {}
        }
        Component {
            id: profilesPage
            ProfileManagementScreen {}
        }
        Component {
            id: profileEditorPage
            ProfileEditorScreen {}
        }
        Component {
            id: loginPage
            LoginScreen {}
        }
        Component {
            id: registerPage
            RegisterScreen {}
        }
        Component {
            id: forgotPasswordPage
            ForgotPasswordScreen {}
        }
        Component {
            id: accountEditPage
            AccountEditScreen {}
        }
        Component {
            id: resetPasswordPage
            ResetPasswordScreen {}
        }
        Component { id: trackPage; TrackDetailScreen {} }
        Component { id: albumPage; AlbumDetailScreen {} }
        Component { id: artistPage; ArtistDetailScreen {} }
        Component { id: moviePage; MovieDetailScreen {} }
        Component { id: seriesPage; SeriesDetailScreen {} }
        Component { id: podcastPage; PodcastDetailScreen {} }
        Component {
            id: downloadsPage
            DownloadsScreen {
                from: Router.queryValue("from")
                ctl: DownloadsController {}
            }
        }
    }

    // In-window media keys: in place, off while the desktop media session
    // answers those keys.
    MediaKeyScope {
        active: false
    }

    // Every sheet, dialog and menu opens on this one overlay.
    ModalHost {
        anchors.fill: parent
    }
    // The exit-PIN, confirmation and play-method questions of the profile flows.
    ProfilePromptHost {}
}
