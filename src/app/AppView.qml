import QtQuick
import Velnoria
import Velnoria.Core

// The app view behind the start-up gate: the router's page in the shell and
// the table of in-shell pages. Main.qml loads it by address once the gate
// is on screen, so the gate's first frame never waits for the app's types.
FocusScope {
    focus: true

    RouteHost {
        anchors.fill: parent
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
