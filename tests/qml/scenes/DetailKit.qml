import QtQuick
import Velnoria
import Velnoria.Core

// The detail page kit on the sample catalogue: the album page (hero, action
// bar, tracklist, artist, rails) beside its loading placeholder, a continue
// banner, season pills, an episode row and a trailer tile.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    AlbumDetailScreen {
        id: album
        width: 820
        height: parent.height
        routeId: "al1"
    }

    Column {
        x: album.width + 16
        width: parent.width - x - 16
        y: 24
        spacing: 20

        DetailShimmer {
            width: parent.width
            height: 300
            clip: true
            heroShape: "square"
            rows: 1
        }
        ContinueBanner {
            width: parent.width
            artSeed: 5
            title: L10n.detailContinueWatching
            subtitle: L10n.texts.detailLeftLabel("52 min", "Midnight Circuit")
            fraction: 0.4
        }
        SeasonPills {
            width: parent.width
            seasons: [{ number: 1, label: L10n.texts.detailSeasonLabel("1") },
                      { number: 2, label: L10n.texts.detailSeasonLabel("2") }]
            selectedIndex: 1
        }
        SeriesEpisodeList {
            width: parent.width
            sectionId: "scene:episodes"
            artSeed: 8
            episodes: [{ episodeId: "e1", number: 1, titleLine: DetailKit.episodeTitle(1, "Pilot"), durationText: "45 min",
                         caption: "Alley of Pomegranates · Season 1", progress: 0.3,
                         downloadLabel: L10n.texts.detailDownloadEpisode("1") }]
        }
        TrailerTile {
            width: 240
            artSeed: 2
            durationText: "1:45"
        }
    }
}
