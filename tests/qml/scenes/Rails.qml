import QtQuick
import Velnoria
import Velnoria.Core

// Two rails of catalog-like cards under section headers: films as posters
// (with play and download buttons on the first two), songs as squares and
// artists as circles; a watched-fraction bar, badges and a tab bar below.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    readonly property var metrics: Theme.cardMetrics(width)
    readonly property real pad: metrics.horizontalPadding
    readonly property var films: [
        { id: "m1", title: L10n.kitSampleDrama, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie", artSeed: 0,
          views: 1250000, releasedAt: new Date(2024, 4, 3) },
        { id: "m2", title: L10n.kitSampleComedy, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie", artSeed: 1,
          views: 48200 },
        { id: "m3", title: L10n.kitSampleDocumentary, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "series",
          artSeed: 2, releasedAt: new Date(2023, 10, 20) },
        { id: "m4", title: L10n.kitSampleTrackName, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie",
          artSeed: 3, artworkUrl: "file:///etc/hostname" },
        { id: "m5", title: L10n.kitSampleNewest, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "series", artSeed: 4,
          views: 999 },
        { id: "m6", title: L10n.kitSampleMostPopular, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie",
          artSeed: 5 },
        { id: "m7", title: L10n.kitSampleLongLabel, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie",
          artSeed: 6, views: 7 },
        { id: "m8", title: L10n.kitSampleOldest, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie",
          artSeed: -1 }
    ]
    readonly property var music: [
        { id: "s1", title: L10n.kitSampleTrackName, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "song",
          artSeed: 7, views: 320000, releasedAt: new Date(2022, 0, 15) },
        { id: "s2", title: L10n.kitSampleNew, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "album", artSeed: 8 },
        { id: "s3", title: L10n.kitSampleLongLabel, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "podcast",
          artSeed: 9, views: 5100 },
        { id: "a1", title: L10n.kitFocusSampleSubtitleSong, subtitle: L10n.kitFocusSampleArtist, kind: "artist",
          artSeed: 10, views: 99 },
        { id: "a2", title: L10n.kitSampleTrackName, subtitle: L10n.kitFocusSampleArtist, kind: "artist", artSeed: 11 },
        { id: "s4", title: L10n.kitSampleDrama, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "song", artSeed: 12,
          releasedAt: new Date(2021, 6, 1) },
        { id: "s5", title: L10n.kitSampleComedy, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "song", artSeed: 13 }
    ]

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    DpadTraversalPolicy {
        anchors.fill: parent

        Column {
            y: 16
            width: parent.width
            spacing: 8

            GlassSectionHeader {
                width: parent.width
                leftPadding: scene.pad
                rightPadding: scene.pad
                title: L10n.kitFocusSampleMovies
                actionLabel: L10n.kitSampleSeeAll
                actionEnabled: true
            }
            HorizontalMediaRail {
                width: parent.width
                railId: "scene:films"
                height: FocusKit.heightFor(1, Theme.textScale, scene.metrics.posterCardWidth)
                leftPadding: scene.pad
                rightPadding: scene.pad
                snapExtent: scene.metrics.posterCardWidth + FocusKit.metrics.railGap
                itemCount: scene.films.length
                itemKeys: scene.films.map(f => f.id)
                itemBuilder: GlassMediaCard {
                    property int index: 0
                    width: scene.metrics.posterCardWidth
                    item: scene.films[index]
                    playEnabled: index < 2
                    quickDownloadEnabled: index < 2 || index === 4
                }
            }
            GlassSectionHeader {
                width: parent.width
                leftPadding: scene.pad
                rightPadding: scene.pad
                title: L10n.kitFocusSampleMusic
                actionLabel: L10n.kitSampleMore
                actionEnabled: true
                role: GlassSectionHeader.ActionRole.Action
            }
            HorizontalMediaRail {
                width: parent.width
                railId: "scene:music"
                height: FocusKit.heightFor(0, Theme.textScale, scene.metrics.squareCardWidth)
                leftPadding: scene.pad
                rightPadding: scene.pad
                itemCount: scene.music.length
                itemKeys: scene.music.map(f => f.id)
                itemBuilder: GlassMediaCard {
                    property int index: 0
                    width: scene.metrics.squareCardWidth
                    item: scene.music[index]
                }
            }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: scene.pad
                spacing: 16
                ResumeFractionBar {
                    width: 200
                    fraction: 0.62
                    anchors.verticalCenter: parent.verticalCenter
                }
                ExplicitBadge { anchors.verticalCenter: parent.verticalCenter }
                AdvisoryChip {
                    text: L10n.kitFocusSampleAdvisory
                    anchors.verticalCenter: parent.verticalCenter
                }
                DpadTabBar {
                    width: 360
                    height: 44
                    count: 3
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: [L10n.kitSampleDrama, L10n.kitSampleComedy, L10n.kitSampleDocumentary]
                            KitText {
                                required property string modelData
                                width: 120
                                height: 44
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData
                            }
                        }
                    }
                }
            }
        }
    }
}
