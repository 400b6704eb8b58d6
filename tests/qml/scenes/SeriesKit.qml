import QtQuick
import Velnoria
import Velnoria.Core

// The series page's pieces: season chips, the resume banner, episode tiles
// (a real title with progress, a generated title, one whose download is not
// offered), the empty season and the action bar of the sample series.
Item {
    id: scene
    width: 1280
    height: 800

    readonly property bool fa: L10n.rightToLeft

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    SeriesDetailScreenState {
        id: series
        routeId: "sr1"
    }

    Column {
        x: 24
        y: 24
        width: 600
        spacing: 16

        SeasonPills {
            width: parent.width
            sectionId: "scene:seasons"
            seasons: [{ number: 1, label: L10n.texts.detailSeasonLabel("1") },
                      { number: 2, label: L10n.texts.detailSeasonLabel("2") },
                      { number: 3, label: L10n.texts.detailSeasonLabel("3") }]
            selectedIndex: 1
        }
        Item {
            width: parent.width
            height: 28 + 84
            ContinueBanner {
                x: 16
                y: 28
                width: parent.width - 32
                artSeed: 53
                title: scene.fa ? "فصل ۲ قسمت ۲ — The Locked Door" : "S2 E2 — The Locked Door"
                subtitle: "Alley of Pomegranates"
                fraction: 0.35
            }
        }
        SeriesEpisodeList {
            width: parent.width
            sectionId: "scene:episodes"
            artSeed: 51
            episodes: [
                { episodeId: "e1", number: 1, progress: 0.6,
                  titleLine: scene.fa ? "قسمت ۱ — The Tree" : "E1 — The Tree",
                  durationText: scene.fa ? "۴۳ دقیقه" : "43 min",
                  caption: scene.fa ? "Alley of Pomegranates · فصل ۲" : "Alley of Pomegranates · Season 2",
                  downloadLabel: L10n.texts.detailDownloadEpisode(scene.fa ? "۱" : "1") },
                { episodeId: "e2", number: 2, progress: 0,
                  titleLine: scene.fa ? "قسمت ۲" : "Episode 2",
                  durationText: scene.fa ? "۱ ساعت ۲ دقیقه" : "1 hr 2 min",
                  caption: scene.fa ? "Alley of Pomegranates · فصل ۲" : "Alley of Pomegranates · Season 2",
                  downloadLabel: L10n.texts.detailDownloadEpisode(scene.fa ? "۲" : "2") }
            ]
        }
        SeriesEpisodeList {
            width: parent.width
            sectionId: "scene:episodes-disabled"
            artSeed: 51
            downloadsDisabled: true
            episodes: [
                { episodeId: "e3", number: 3, progress: 0,
                  titleLine: scene.fa ? "قسمت ۳ — A title long enough to be cut short at the end of its line"
                                      : "E3 — A title long enough to be cut short at the end of its line",
                  durationText: "",
                  caption: scene.fa ? "Alley of Pomegranates · فصل ۲" : "Alley of Pomegranates · Season 2",
                  downloadLabel: "" }
            ]
        }
    }

    Column {
        x: 664
        y: 24
        width: 560
        spacing: 16

        SeriesResumeActionBar {
            width: parent.width
            detail: series
        }
        SeriesEmptyEpisodes {
            width: parent.width
        }
    }
}
