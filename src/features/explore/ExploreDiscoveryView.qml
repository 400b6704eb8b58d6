import QtQuick
import Velnoria
import Velnoria.Core

// The explore landing: the error view, the rails' placeholder while they
// load, else every rail by its layout and then the recent searches.
Item {
    id: view

    property ExploreScreenState rules: null
    property real padding: 16
    property var metrics
    // Where the rails' scroll offset is kept ("" keeps none).
    property string scrollLocation: ""

    // The rails scrolled.
    signal moved(Flickable flick)

    Loader {
        anchors.fill: parent
        sourceComponent: view.rules.railsFailed ? errorView : view.rules.railsLoading ? skeleton : railsView
    }

    Component {
        id: errorView
        ExploreErrorView {
            objectName: "explore-rails-error"
            onRetry: view.rules.retryRails()
        }
    }

    Component {
        id: skeleton
        Column {
            objectName: "explore-rails-skeleton"
            spacing: 24
            Repeater {
                model: [4, 3, 5]
                delegate: Column {
                    required property int modelData
                    // Inside the page padding at the start, in either direction.
                    x: LayoutMirroring.enabled ? view.width - width - view.padding : view.padding
                    spacing: 12
                    ShimmerPlaceholder { x: LayoutMirroring.enabled ? parent.width - width : 0; width: 140; height: 18; radius: 6 }
                    Row {
                        spacing: 12
                        Repeater {
                            model: modelData
                            delegate: ShimmerPlaceholder { width: 110; height: 160; radius: 14 }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: railsView
        Flickable {
            id: flick
            contentWidth: width
            contentHeight: column.height + AppShellScope.bottomInset
            clip: true
            onContentYChanged: view.moved(flick)
            // Draggable also when the rails fit: they can be pulled.
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            ScrollMemory { flickable: flick; location: view.scrollLocation; key: "explore-landing" }
            // Pulling past the top loads the rails again; the indicator stays 400 ms.
            PullToRefresh {
                z: 2
                width: flick.width
                y: -height
                flickable: flick
                refreshing: settle.running
                onRefresh: {
                    view.rules.retryRails()
                    settle.restart()
                }
                Timer { id: settle; interval: 400 }
            }
            Column {
                id: column
                width: flick.width
                spacing: 24
                Repeater {
                    model: view.rules.rails
                    delegate: Loader {
                        required property var modelData
                        required property int index
                        width: column.width
                        readonly property var rail: modelData
                        readonly property int railIndex: index
                        readonly property string seeAll: view.rules.railSeeAllLocation(modelData.key) !== "" ? L10n.exploreSeeAll : ""
                        sourceComponent: modelData.layout === "chips" ? chipsRail
                                       : modelData.layout === "ranked" ? rankedRail
                                       : modelData.layout === "list" ? listRail : cardRail
                    }
                }
                RecentSearchChips {
                    x: view.padding
                    width: column.width - 2 * view.padding
                    queries: view.rules.recentSearches
                    onSearchTapped: (query) => view.rules.searchRecent(query)
                    onRemoveRequested: (query) => view.rules.removeRecent(query)
                    onClearRequested: view.rules.clearRecents()
                }
                Item { width: 1; height: 24 + Platform.safeAreaBottom }
            }
        }
    }

    Component {
        id: cardRail
        ExploreRailBlock {
            railId: "explore:rail:" + parent.rail.key
            title: parent.rail.title
            items: parent.rail.items !== undefined ? parent.rail.items : []
            actionLabel: parent.seeAll
            padding: view.padding
            metrics: view.metrics
            onSeeAll: view.rules.seeAllRail(parent.rail.key)
            onOpen: (i) => view.rules.openRailItem(parent.railIndex, i)
        }
    }
    Component {
        id: rankedRail
        RankedMediaList {
            sectionId: "explore:rail:" + parent.rail.key
            title: parent.rail.title
            items: parent.rail.items !== undefined ? parent.rail.items : []
            actionLabel: parent.seeAll
            padding: view.padding
            rules: view.rules
            onSeeAll: view.rules.seeAllRail(parent.rail.key)
            onOpen: (i) => view.rules.openRailItem(parent.railIndex, i)
        }
    }
    Component {
        id: listRail
        RecentlyViewedList {
            sectionId: "explore:rail:" + parent.rail.key
            title: parent.rail.title
            items: parent.rail.items !== undefined ? parent.rail.items : []
            actionLabel: parent.seeAll
            padding: view.padding
            rules: view.rules
            onSeeAll: view.rules.seeAllRail(parent.rail.key)
            onOpen: (i) => view.rules.openRailItem(parent.railIndex, i)
        }
    }
    Component {
        id: chipsRail
        RailChipsRow {
            sectionId: "explore:rail:" + parent.rail.key
            title: parent.rail.title
            chips: parent.rail.chips !== undefined ? parent.rail.chips : []
            padding: view.padding
            onChipTapped: (chip) => view.rules.openRailChip(parent.rail.key, chip.slug)
        }
    }
}
