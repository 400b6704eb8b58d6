import QtQuick
import QtQuick.Controls
import Velnoria
import Velnoria.Core

// The page of "/": header, hero slider and one card rail per feed section;
// a pulsing placeholder until the first load, then the error or empty panel
// when there is nothing else to show.
RoutePageFrame {
    id: page

    readonly property HomeScreenState homeState: HomeScreenState {}
    readonly property cardMetrics metrics: Theme.cardMetrics(width)
    readonly property real padding: metrics.horizontalPadding

    title: L10n.homeTitle

    Component {
        id: headerComponent
        HomeHeader {
            width: page.width
            horizontalPadding: page.padding
            onAccountRequested: page.homeState.openAccount()
        }
    }

    // In keyboard use the page places its first focus, and its ring shows:
    // on the section left on Home, else on the first stop. A pointer user
    // gets none placed (the sidebar's entry keeps the start-up focus), and
    // nothing is scrolled for it. The body swaps from the placeholder to the
    // feed and drops the focus its first body held: placed again then.
    DpadInitialFocus {
        id: placement
        anchors.fill: parent
        scrollIntoView: false
        // Decided once, as the page is built: a key pressed later on a page
        // placed nothing for does not pull the focus away from where it is.
        active: false
        Component.onCompleted: active = InputModality.dpadPlacementAllowed

        Loader {
            anchors.fill: parent
            sourceComponent: page.homeState.status === HomeScreenState.Loading ? shimmer
                           : page.homeState.status === HomeScreenState.Content ? content : statePanel
            onLoaded: if (placement.active) placement.start()
        }
    }

    Component {
        id: content
        // A list, not a column: the first frame builds the header, the hero
        // and the first section; the rest come in while the page shows.
        ListView {
            id: flick
            objectName: "homeContent"
            contentWidth: width
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true
            // Every section is built (a feed holds a dozen or so), the
            // first with the page and the others off the frame: focus can
            // move into any of them, and the list's height is measured, not
            // guessed from the rows built so far, so the offset kept on
            // leaving lands on the same rows when Home is built again.
            cacheBuffer: 100000
            reuseItems: false
            // The arrow keys move focus between the rails and the hero (the
            // shell's traversal), not the list's current row.
            keyNavigationEnabled: false
            model: page.homeState.sections
            // Pulling past the top loads the feed again; the spinner stays
            // as long as that load.
            PullToRefresh {
                z: 2
                width: flick.width
                y: flick.originY - height
                flickable: flick
                refreshing: page.homeState.refreshing
                onRefresh: page.homeState.reload()
            }
            // Set once the person scrolls, or Home comes back where it was
            // left; until then the page stays at its top.
            property bool leftTop: false
            onMovementStarted: leftTop = true
            ScrollMemory {
                flickable: flick
                key: "home-scroll"
                onRestoredChanged: if (restored && flick.contentY - flick.originY > 0.5) flick.leftTop = true
            }
            // After the turn that built the header: repositioning inside it
            // would build rows while the header is still being made.
            Timer {
                id: backToTop
                interval: 0
                onTriggered: if (!flick.leftTop) flick.positionViewAtBeginning()
            }

            header: Column {
                width: flick.width
                // The header grows once the slides and the width are known, and
                // a list keeps its first row where it was: the page would
                // start scrolled past its title and hero.
                onHeightChanged: if (!flick.leftTop) backToTop.restart()
                Loader { sourceComponent: headerComponent }
                HomeHeroSlider {
                    objectName: "home-hero"
                    width: flick.width
                    visible: page.homeState.slides.length > 0
                    height: visible ? page.metrics.heroHeight : 0
                    slides: page.homeState.slides
                    horizontalPadding: page.padding
                    onOpen: (index) => page.homeState.openSlide(index)
                }
            }

            // The first section is part of the first frame; the others are
            // built off the frame, one after another.
            delegate: Loader {
                id: sectionSlot
                required property var modelData
                required property int index
                width: flick.width
                asynchronous: index > 0
                sourceComponent: sectionComponent
            }

            footer: Item { objectName: "home-bottom-spacer"; width: 1; height: AppShellScope.dockClearance + Platform.safeAreaBottom }
        }
    }

    Component {
        id: sectionComponent
        Column {
            id: sectionRow
            readonly property var modelData: parent ? parent.modelData : ({ items: [{}] })
            readonly property int index: parent ? parent.index : 0
            readonly property int shape: FocusKit.shapeOf(modelData.items[0].kind)
            readonly property real cardWidth: page.metrics.cardWidthFor(shape)
            width: parent ? parent.width : 0

            GlassSectionHeader {
                width: parent.width
                height: Math.max(44, implicitHeight)
                // Not the model's title: that one stays in the language the
                // sections were built in.
                title: page.homeState.sectionTitles[sectionRow.index] ?? sectionRow.modelData.title
                actionLabel: L10n.homeSeeAll
                actionEnabled: true
                leftPadding: page.padding
                rightPadding: page.padding
                onAction: page.homeState.seeAllSection(sectionRow.index)
            }
            HorizontalMediaRail {
                width: parent.width
                height: FocusKit.heightFor(sectionRow.shape, Theme.textScale, sectionRow.cardWidth)
                railId: sectionRow.modelData.railId
                itemKeys: sectionRow.modelData.keys
                impressionItems: sectionRow.modelData.kinds
                itemCount: sectionRow.modelData.items.length
                gap: 20
                leftPadding: page.padding
                rightPadding: page.padding
                snapExtent: sectionRow.cardWidth + 20
                itemBuilder: GlassMediaCard {
                    id: sectionCard
                    property int index: 0
                    width: sectionRow.cardWidth
                    item: sectionRow.modelData.items[index]
                    shape: sectionRow.shape
                    playEnabled: CardActions.hasCardPlay(sectionRow.modelData.items, index)
                    previewEnabled: true
                    onTapped: page.homeState.openItem(sectionRow.index, index)
                    onPlayRequested: CardActions.cardPlay(sectionRow.modelData.items, index, sectionCard)
                    onPreviewRequested: MediaPreviewSheet.showMediaPreview(sectionCard, sectionRow.modelData.items, index)
                }
            }
        }
    }

    Component {
        id: statePanel
        Flickable {
            id: stateFlick
            contentWidth: width
            contentHeight: height
            // Draggable although the content fits: it can be pulled.
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            PullToRefresh {
                z: 2
                width: stateFlick.width
                y: -height
                flickable: stateFlick
                refreshing: page.homeState.refreshing
                onRefresh: page.homeState.reload()
            }
            Column {
                width: parent.width
                height: parent.height
                Loader { id: stateHeader; sourceComponent: headerComponent }
                StatePanel {
                    objectName: "homeError"
                    visible: page.homeState.status === HomeScreenState.Error
                    width: parent.width
                    height: visible ? parent.height - stateHeader.height : 0
                    icon: "wifiAlert"
                    title: L10n.homeErrorTitle
                    message: L10n.homeErrorMessage
                    actionLabel: L10n.homeRetry
                    actionEnabled: true
                    onAction: page.homeState.reload()
                }
                // Nothing in the feed: the library's empty state, leading to
                // the catalog with a plain (not primary) button.
                Item {
                    visible: page.homeState.status === HomeScreenState.Empty
                    width: parent.width
                    height: visible ? parent.height - stateHeader.height : 0
                    LibraryEmptyState {
                        objectName: "homeEmpty"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "collections"
                        title: L10n.homeEmptyTitle
                        message: L10n.homeEmptyMessage
                        actionLabel: L10n.homeBrowse
                        hasAction: true
                        onAction: page.homeState.browse()
                    }
                }
            }
        }
    }

    Component {
        id: shimmer
        HomeShimmer {
            header: headerComponent
            metrics: page.metrics
        }
    }
}
