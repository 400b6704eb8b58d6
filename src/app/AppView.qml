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
        // The pages of page units are not here: their routes build them
        // through the unit (DeferredRoute).
        pages: ({ "home": homePage, "explore": explorePage, "library": libraryPage,
                  "libraryArtists": libraryArtistsPage, "auth": accountHubPage, "login": loginPage,
                  "trackDetail": trackPage, "albumDetail": albumPage, "artistDetail": artistPage,
                  "movieDetail": moviePage, "seriesDetail": seriesPage, "podcastDetail": podcastPage })
    }
    Component {
        id: homePage
        HomeScreen {}
    }
    Component {
        id: explorePage
        ExploreScreen {}
    }
    Component { id: libraryPage; LibraryHubScreen {} }
    Component { id: libraryArtistsPage; FollowedArtistsScreen {} }
    Component {
        id: accountHubPage
        ProfileScreen {}
    }
    Component {
        id: loginPage
        LoginScreen {}
    }
    Component { id: trackPage; TrackDetailScreen {} }
    Component { id: albumPage; AlbumDetailScreen {} }
    Component { id: artistPage; ArtistDetailScreen {} }
    Component { id: moviePage; MovieDetailScreen {} }
    Component { id: seriesPage; SeriesDetailScreen {} }
    Component { id: podcastPage; PodcastDetailScreen {} }
}
