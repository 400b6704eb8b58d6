import QtQuick
import Velnoria
import Velnoria.Core

// A home-like page in the shell: the expanded sidebar (focused provisionally
// at start-up), a page frame whose content places its own first focus and
// keeps its scroll position, a section header over two rails of cards
// (posters; squares and circles) and a button that opens the More sheet.
// The sample data is inline: the sample catalog has no QML face.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    // From the window, not the page: a rail keeps its first scroll position
    // when its padding changes after the page got its width.
    readonly property var metrics: Theme.cardMetrics(scene.width - sidebar.targetWidth)
    readonly property real pad: metrics.horizontalPadding
    readonly property var films: [
        { id: "m1", title: L10n.kitSampleDrama, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie", artSeed: 0,
          views: 1250000, releasedAt: new Date(2024, 4, 3) },
        { id: "m2", title: L10n.kitSampleComedy, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie", artSeed: 1,
          views: 48200 },
        { id: "m3", title: L10n.kitSampleDocumentary, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "series",
          artSeed: 2, releasedAt: new Date(2023, 10, 20) },
        { id: "m4", title: L10n.kitSampleTrackName, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie",
          artSeed: 3 },
        { id: "m5", title: L10n.kitSampleNewest, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "series", artSeed: 4,
          views: 999 },
        { id: "m6", title: L10n.kitSampleMostPopular, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie",
          artSeed: 5 },
        { id: "m7", title: L10n.kitSampleLongLabel, subtitle: L10n.kitFocusSampleSubtitleFilm, kind: "movie",
          artSeed: 6, views: 7 }
    ]
    readonly property var music: [
        { id: "s1", title: L10n.kitSampleTrackName, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "song",
          artSeed: 7, views: 320000, releasedAt: new Date(2022, 0, 15) },
        { id: "a1", title: L10n.kitFocusSampleSubtitleSong, subtitle: L10n.kitFocusSampleArtist, kind: "artist",
          artSeed: 10, views: 99 },
        { id: "s2", title: L10n.kitSampleNew, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "album", artSeed: 8 },
        { id: "a2", title: L10n.kitSampleTrackName, subtitle: L10n.kitFocusSampleArtist, kind: "artist", artSeed: 11 },
        { id: "s3", title: L10n.kitSampleLongLabel, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "podcast",
          artSeed: 9, views: 5100 },
        { id: "s4", title: L10n.kitSampleDrama, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "song", artSeed: 12,
          releasedAt: new Date(2021, 6, 1) },
        { id: "s5", title: L10n.kitSampleComedy, subtitle: L10n.kitFocusSampleSubtitleSong, kind: "song", artSeed: 13 }
    ]
    // Card slots are as wide as the widest shape of the rail.
    readonly property real musicCardWidth: scene.metrics.squareCardWidth

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    DpadTraversalPolicy {
        anchors.fill: parent

        DpadNavInitialFocus {
            id: navFocus
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: sidebar.width
            activeIndex: sidebar.selectedIndex + (sidebar.toggleAvailable ? 1 : 0)
            activeId: "home"

            NavigationSidebar {
                id: sidebar
                height: navFocus.height
                readonly property NavSidebarModel sidebarState: NavSidebarModel { windowWidth: scene.width }
                visible: sidebarState.shown
                items: [
                    { icon: "home", selectedIcon: "homeFilled", label: L10n.chromeNavHome },
                    { icon: "search", label: L10n.chromeNavExplore },
                    { icon: "collections", selectedIcon: "collectionsFilled", label: L10n.chromeNavLibrary }
                ]
                selectedIndex: sidebarState.selectedIndex
                expanded: sidebarState.expanded
                toggleAvailable: sidebarState.canToggle
                headerTitle: L10n.appWindowTitle
                headerIcon: "musicNotes"
                headerSubtitle: L10n.chromeSidebarSubtitle
                onSelect: (index) => sidebarState.select(index)
                onToggle: sidebarState.toggle()
            }
        }

        EdgeSwipeBack {
            id: swipe
            anchors.left: navFocus.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom

            RoutePageFrame {
                id: page
                anchors.fill: parent
                title: L10n.chromeNavHome

                Flickable {
                    id: flick
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: column.implicitHeight + 2 * Theme.cardSpacing
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    ScrollMemory {
                        flickable: flick
                        location: "/"
                    }

                    DpadInitialFocus {
                        width: flick.width
                        height: column.implicitHeight
                        y: Theme.cardSpacing
                        routeKey: "home"
                        scrollIntoView: false

                        Column {
                            id: column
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
                                railId: "home:films"
                                routeKey: "home"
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
                                    quickDownloadEnabled: index < 2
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
                                railId: "home:music"
                                routeKey: "home"
                                height: FocusKit.heightFor(0, Theme.textScale, scene.musicCardWidth)
                                leftPadding: scene.pad
                                rightPadding: scene.pad
                                itemCount: scene.music.length
                                itemKeys: scene.music.map(f => f.id)
                                itemBuilder: GlassMediaCard {
                                    property int index: 0
                                    width: scene.musicCardWidth
                                    item: scene.music[index]
                                }
                            }
                            AppButton {
                                anchors.left: parent.left
                                anchors.leftMargin: scene.pad
                                label: L10n.chromeSampleOpenMore
                                onPressed: MoreSheet.show()
                            }
                        }
                    }
                }
            }
        }
    }

    ModalHost {}
}
