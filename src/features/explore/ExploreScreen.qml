import QtQuick
import QtQuick.Controls
import Velnoria
import Velnoria.Core

// The page of every "/explore" location: heading, search field and tab row,
// then the landing rails, the "you" rails, or the results with their toolbar
// and pager. Everything it shows comes from ExploreScreenState; every action
// goes back to it and returns as a new location.
RoutePageFrame {
    id: page
    objectName: "explore-page"

    readonly property ExploreScreenState screenState: ExploreScreenState {
        location: Router.routeName === "explore" ? Router.location : "/explore"
    }
    readonly property cardMetrics metrics: Theme.cardMetrics(width)
    readonly property real padding: metrics.horizontalPadding
    readonly property string tab: screenState.tabKeys[screenState.selectedTabIndex] || ""
    // The body is scrolled by more than half a pixel: the edge under the
    // header shows. A new filter hides it until the next scroll.
    property bool bodyScrolled: false
    function bodyMoved(flick) { bodyScrolled = flick.contentY - flick.originY > 0.5 }
    // The location the body's scroll offsets are kept for ("" while leaving).
    readonly property string scrollLocation: Router.routeName === "explore" ? Router.location : ""

    title: screenState.pageTitle

    // The sheet edits a copy; only "Show results" hands a location back.
    function openFilterSheet() {
        const route = ModalController.showAppSheet(filterSheet, {
            title: L10n.exploreFilters,
            properties: { location: page.screenState.filterLocation() }
        })
        route.then(function (location) {
            if (typeof location === "string") page.screenState.applyFilterLocation(location)
        })
    }
    Component {
        id: filterSheet
        ExploreFilterSheet {}
    }

    // The tab row: one focus stop whose cursor starts at the selected tab.
    function selectedTab() { return tabBar }

    // The suggestions under the field: as wide as it and 8 below it, in both
    // directions; rows are Tab stops after the field and Enter picks one.
    SuggestOverlayPanel {
        id: suggestPanel
        z: 10
        x: header.x + searchField.x
        y: header.y + searchField.y + searchField.height + 8
        width: searchField.width > 0 ? searchField.width : 300
        shown: page.screenState.suggestionsShown
        suggestions: page.screenState.suggestions
        nextFocus: page.selectedTab()
        // A pick searches for it as Enter would, and the keys leave the
        // field for the tab row whether the pick came by keys or pointer.
        onChosen: (index) => {
            page.screenState.selectSuggestion(index)
            page.selectedTab().forceActiveFocus()
        }
        onDismissed: page.screenState.dismissSuggestions()
    }
    // A tap outside the field and the panel closes the panel.
    TapHandler {
        enabled: page.screenState.suggestionsShown
        onTapped: (point) => {
            const p = suggestPanel.mapFromItem(page, point.position)
            const f = searchField.mapFromItem(page, point.position)
            if (!suggestPanel.contains(p) && !searchField.contains(f)) page.screenState.dismissSuggestions()
        }
    }

    Connections {
        target: page.screenState
        function onSearchTextChosen(text) { searchField.text = text }
    }
    Connections {
        target: page.screenState
        function onFilterApplied() { page.bodyScrolled = false }
        // A new location brings its query into the field unless it is there.
        function onQueryApplied(query) {
            if (searchField.text !== query) searchField.text = query
        }
    }

    Column {
        id: header
        x: page.padding
        width: page.width - 2 * page.padding
        spacing: 12
        topPadding: 8

        KitText {
            width: parent.width
            text: L10n.exploreTitle
            font.pixelSize: 30
            font.bold: true
            horizontalAlignment: Text.AlignLeft
            Accessible.role: Accessible.Heading
        }

        AppSearchField {
            id: searchField
            objectName: "exploreSearchField"
            width: parent.width
            fieldHeight: 44
            Component.onCompleted: text = page.screenState.query
            hint: L10n.exploreSearchPlaceholder
            onTextEdited: page.screenState.queryEdited(text)
            onActiveFocusChanged: page.screenState.setSearchFocused(activeFocus)
            onAccepted: {
                page.screenState.submitSearch(text)
                page.selectedTab().forceActiveFocus()
            }
            // Escape closes the open panel first, then leaves the field.
            Keys.onEscapePressed: (event) => {
                if (page.screenState.suggestionsShown) page.screenState.dismissSuggestions()
                else focus = false
                event.accepted = true
            }
            KeyNavigation.tab: page.screenState.suggestionsShown && suggestPanel.firstRow ? suggestPanel.firstRow : page.selectedTab()
        }

        // One segment per tab, 44 high under the text scale (at most 1.3)
        // and never below a tap target; the row is the section's only item.
        SectionFocusScope {
            id: tabs
            sectionId: "explore:tabs"
            width: parent.width
            height: Math.max(FormFactorScope.minTapTarget, 44 * Math.min(1.3, Math.max(1.0, Theme.textScale)))
            SectionFocusItem {
                itemKey: "tabs"
                width: tabs.width
                height: tabs.height
                AppSegmentedControl {
                    id: tabBar
                    objectName: "explore-tab-row"
                    width: tabs.width
                    height: tabs.height
                    semanticLabel: L10n.exploreTabsLabel
                    segments: page.screenState.tabLabels.map((label) => ({ label: label }))
                    selected: page.screenState.selectedTabIndex
                    onChosen: (index) => page.screenState.selectTab(page.screenState.tabKeys[index])
                }
            }
        }

        ExploreFilterSortBar {
            id: toolbar
            width: parent.width
            height: implicitHeight
            filtersShown: !page.screenState.landing && page.screenState.tabShowsFacets
            badge: page.screenState.filtersBadge
            filtersSemanticLabel: page.screenState.filtersSemanticLabel
            sortShown: !page.screenState.landing && page.screenState.tabShowsSort
            sortKeys: page.screenState.sortKeys
            sortLabels: page.screenState.sortLabels
            selectedSortLabel: page.screenState.sortLabel
            selectedSortKey: page.screenState.sortKey
            sortSemanticLabel: L10n.texts.exploreSortBy(page.screenState.sortLabel)
            layoutShown: page.screenState.showLayoutToggle
            layout: page.screenState.layout
            onFiltersRequested: page.openFilterSheet()
            onSortChosen: (key) => page.screenState.selectSort(key)
            onLayoutChosen: (layout) => page.screenState.setLayout(layout)
        }

        // The active facets as removable chips, then "Clear all".
        SectionFocusScope {
            sectionId: "explore:facets"
            visible: page.screenState.tabShowsFacets && page.screenState.facetChips.length > 0
            width: parent.width
            height: visible ? 40 : 0
            // The row clips a little outside the bar: "Clear all" is a tap
            // target high, taller than the bar, and every entry's focus ring
            // stands outside it.
            Flickable {
                id: facetFlick
                readonly property real ring: FocusKit.metrics.frameInset
                anchors.fill: parent
                anchors.margins: -ring
                contentWidth: facetRow.width + 2 * ring
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: facetRow
                    // A Flickable's content is not mirrored: start at the leading edge.
                    x: LayoutMirroring.enabled ? Math.max(facetFlick.ring, facetFlick.width - width - facetFlick.ring)
                                               : facetFlick.ring
                    y: facetFlick.ring
                    objectName: "explore-facet-bar-row"
                    spacing: 8
                    Repeater {
                        model: page.screenState.facetChips
                        delegate: SectionFocusItem {
                            required property var modelData
                            itemKey: modelData.id
                            AppChip {
                                objectName: "explore-facet-" + modelData.id
                                label: modelData.label
                                selected: true
                                deletable: true
                                onPressed: page.openFilterSheet()
                                semanticLabel: modelData.semanticLabel
                                deleteLabel: modelData.deleteLabel
                                onDeleteRequested: page.screenState.removeFacet(modelData.id)
                            }
                        }
                    }
                    SectionFocusItem {
                        itemKey: "clear"
                        AppTextButton {
                            objectName: "explore-facet-clear"
                            label: L10n.exploreClearAll
                            onPressed: page.screenState.clearFilters()
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "explore-scroll-edge"
        anchors.top: header.bottom
        anchors.topMargin: 11
        width: page.width
        height: 1
        color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.1)
        opacity: page.bodyScrolled ? 1 : 0
        Behavior on opacity { enabled: !Theme.reducedMotion; NumberAnimation { duration: 150 } }
    }

    Loader {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: {
            switch (page.screenState.body) {
            case ExploreScreenState.Landing: return landingBody
            case ExploreScreenState.Loading: return loadingBody
            case ExploreScreenState.Error: return errorBody
            case ExploreScreenState.FilteredEmpty: return filteredEmptyBody
            case ExploreScreenState.Empty: return emptyBody
            case ExploreScreenState.YouResults: return youBody
            default: return resultsBody
            }
        }
    }

    Component {
        id: loadingBody
        Item {
            KitSpinner { anchors.centerIn: parent; radius: 16; color: Theme.primary }
        }
    }
    Component {
        id: errorBody
        ExplorePanelScroll {
            onRefresh: page.screenState.retry()
            ExploreErrorView {
                objectName: "explore-error"
                anchors.centerIn: parent
                width: parent.width
                onRetry: page.screenState.retry()
            }
        }
    }
    Component {
        id: filteredEmptyBody
        ExplorePanelScroll {
            onRefresh: page.screenState.retry()
            StatePanel {
                objectName: "explore-filtered-empty"
                anchors.centerIn: parent
                width: parent.width
                variant: KitEnums.StatePanelVariant.compact
                icon: "tune"
                title: L10n.exploreFilteredEmptyTitle
                message: L10n.exploreFilteredEmptyMessage
                actionLabel: L10n.exploreClearFilters
                actionEnabled: true
                onAction: page.screenState.clearFilters()
            }
        }
    }
    Component {
        id: emptyBody
        ExplorePanelScroll {
            onRefresh: page.screenState.retry()
            StatePanel {
                objectName: "explore-empty"
                anchors.centerIn: parent
                width: parent.width
                variant: KitEnums.StatePanelVariant.compact
                icon: "searchOff"
                title: L10n.exploreNoResultsTitle
                message: L10n.exploreNoResultsMessage
            }
        }
    }

    Component {
        id: resultsBody
        Item {
            id: results
            // The first row's focus ring stands above the rows: while the
            // results are not scrolled the clip reaches into the gap over
            // them to show it whole; scrolled, it ends at the edge line.
            Item {
                id: clipper
                objectName: "explore-results-clip"
                y: page.bodyScrolled ? 0 : -FocusKit.metrics.frameInset
                width: results.width
                height: results.height - y
                clip: true
                Flickable {
                    id: flick
                    y: -clipper.y
                    width: results.width
                    height: results.height
                    contentWidth: width
                    // The last row scrolls clear of what the shell floats over the page.
                    contentHeight: resultsColumn.height + AppShellScope.bottomInset
                    // Draggable also when the results fit: it can be pulled.
                    flickableDirection: Flickable.VerticalFlick
                    boundsBehavior: Flickable.DragAndOvershootBounds
                    clip: false
                    onContentYChanged: page.bodyMoved(flick)
                    // Every tab and page keeps its own offset.
                    ScrollMemory {
                        flickable: flick
                        location: page.scrollLocation
                        key: "explore-results-" + page.tab + "-p" + page.screenState.page
                    }
                    // Pulling past the top asks again; the indicator stays 400 ms.
                    PullToRefresh {
                        z: 2
                        width: flick.width
                        // In the gap the pull opens above the content.
                        y: -height
                        flickable: flick
                        refreshing: settle.running
                        onRefresh: {
                            page.screenState.retry()
                            settle.restart()
                        }
                        Timer { id: settle; interval: 400 }
                    }
                    Column {
                        id: resultsColumn
                        width: flick.width
                        spacing: 24
                        readonly property cardGridLayout grid: Theme.cardGrid(width - 2 * page.padding)
                        // The "you" tab: recency chips over the items by source bucket.
                        SectionFocusScope {
                            visible: page.screenState.youTab
                            sectionId: "explore-results:you-recency"
                            width: parent.width
                            height: visible ? 40 : 0
                            Flickable {
                                id: recencyFlick
                                anchors.fill: parent
                                contentWidth: recencyRow.width + 2 * page.padding
                                flickableDirection: Flickable.HorizontalFlick
                                boundsBehavior: Flickable.StopAtBounds
                                Row {
                                    id: recencyRow
                                    // A Flickable's content is not mirrored: start at the leading edge.
                                    x: LayoutMirroring.enabled ? Math.max(page.padding, recencyFlick.width - width - page.padding) : page.padding
                                    spacing: 8
                                    Repeater {
                                        model: page.screenState.youTab ? page.screenState.recencyChips : []
                                        delegate: SectionFocusItem {
                                            required property var modelData
                                            itemKey: modelData.key
                                            AppChip {
                                                objectName: "explore-recency-" + modelData.key
                                                label: modelData.label
                                                selected: modelData.selected
                                                onPressed: page.screenState.tapRecency(modelData.key)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        Repeater {
                            model: page.screenState.youTab ? page.screenState.youBuckets : []
                            delegate: Loader {
                                required property var modelData
                                width: resultsColumn.width
                                readonly property var bucket: modelData
                                sourceComponent: page.screenState.layout === 1 ? bucketList : bucketRail
                            }
                        }
                        ArtistAvatarGrid {
                            visible: !page.screenState.youTab && page.screenState.layout !== 1 && page.tab === "artists"
                            x: page.padding
                            width: parent.width - 2 * page.padding
                            height: visible ? implicitHeight : 0
                            items: visible ? page.screenState.items : []
                            onOpen: (i) => page.screenState.openItem(i)
                        }
                        // As wide as the layout's grid, centred; the cards fill it
                        // from its start, so a short last row (or a single result)
                        // begins where the rows above begin.
                        // One focus section per tab; each cell is known by its item,
                        // so focus comes back to the card it left.
                        SectionFocusScope {
                            id: gridSection
                            readonly property bool shown: !page.screenState.youTab && page.screenState.layout !== 1 && page.tab !== "artists"
                            visible: shown
                            sectionId: "explore-results:" + page.tab
                            width: resultsColumn.grid.width
                            height: visible ? resultsGrid.height : 0
                            x: (parent.width - width) / 2
                            Grid {
                                id: resultsGrid
                                objectName: "explore-results-grid"
                                width: parent.width
                                columns: Math.max(1, resultsColumn.grid.columns)
                                columnSpacing: 20
                                rowSpacing: 24
                                Repeater {
                                    model: gridSection.shown ? page.screenState.items : []
                                    delegate: SectionFocusItem {
                                        required property var modelData
                                        required property int index
                                        itemKey: modelData.id
                                        GlassMediaCard {
                                            id: resultCard
                                            width: resultsColumn.grid.cardWidth
                                            item: modelData
                                            shape: page.screenState.itemShape
                                            playEnabled: CardActions.hasMediaPlay(page.screenState.items, index)
                                            quickDownloadEnabled: page.screenState.gridShowsQuickDownload && CardActions.hasDownload(modelData)
                                            previewEnabled: true
                                            onTapped: page.screenState.openItem(index)
                                            onPlayRequested: CardActions.mediaPlay(page.screenState.items, index, resultCard)
                                            onQuickDownloadRequested: CardActions.download(modelData, resultCard)
                                            onPreviewRequested: MediaPreviewSheet.showMediaPreview(resultCard, page.screenState.items, index)
                                        }
                                    }
                                }
                            }
                        }
                        SectionFocusScope {
                            visible: !page.screenState.youTab && page.screenState.layout === 1
                            sectionId: "explore-results:" + page.tab
                            x: page.padding
                            width: parent.width - 2 * page.padding
                            height: visible ? rowsColumn.height : 0
                            Column {
                                id: rowsColumn
                                objectName: "explore-results-rows"
                                width: parent.width
                                spacing: 4
                                Repeater {
                                    model: !page.screenState.youTab && page.screenState.layout === 1 ? page.screenState.items : []
                                    delegate: SectionFocusItem {
                                        required property var modelData
                                        required property int index
                                        itemKey: modelData.id
                                        width: rowsColumn.width
                                        height: 64
                                        ExploreSongRow {
                                            id: resultRow
                                            width: parent.width
                                            height: 64
                                            item: modelData
                                            durationText: page.screenState.durationText(index)
                                            playShown: CardActions.hasMediaPlay(page.screenState.items, index)
                                            quickDownloadShown: page.screenState.rowShowsQuickDownload(index)
                                            onTap: page.screenState.openItem(index)
                                            onPlay: CardActions.mediaPlay(page.screenState.items, index, resultRow)
                                            onQuickDownload: CardActions.download(modelData, resultRow)
                                            onPreview: MediaPreviewSheet.showMediaPreview(resultRow, page.screenState.items, index)
                                        }
                                    }
                                }
                            }
                        }
                        ExplorePager {
                            width: parent.width
                            current: page.screenState.page
                            count: page.screenState.pageCount
                            windowWidth: page.width
                            rules: page.screenState
                            onPageRequested: (n) => page.screenState.goToPage(n)
                        }
                        Item { width: 1; height: 24 + Platform.safeAreaBottom }
                    }
                }
            }
        }
    }

    Component {
        id: bucketRail
        ExploreRailBlock {
            railId: "explore-results:you:" + parent.bucket.bucket
            title: parent.bucket.title
            items: parent.bucket.items
            padding: page.padding
            metrics: page.metrics
            onOpen: (i) => page.screenState.openBucketItem(parent.bucket.bucket, i)
        }
    }
    Component {
        id: bucketList
        RecentlyViewedList {
            sectionId: "explore-results:you:" + parent.bucket.bucket
            title: parent.bucket.title
            items: parent.bucket.items
            padding: page.padding
            rules: page.screenState
            onOpen: (i) => page.screenState.openBucketItem(parent.bucket.bucket, i)
        }
    }

    Component {
        id: youBody
        Flickable {
            id: youFlick
            contentWidth: width
            contentHeight: youColumn.height + AppShellScope.bottomInset
            clip: true
            onContentYChanged: page.bodyMoved(youFlick)
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            ScrollMemory {
                flickable: youFlick
                location: page.scrollLocation
                key: "explore-you-search-" + page.screenState.query.trim()
            }
            PullToRefresh {
                z: 2
                width: youFlick.width
                y: -height
                flickable: youFlick
                refreshing: youSettle.running
                onRefresh: {
                    page.screenState.retry()
                    youSettle.restart()
                }
                Timer { id: youSettle; interval: 400 }
            }
            Column {
                id: youColumn
                width: youFlick.width
                Repeater {
                    model: page.screenState.youSections
                    delegate: ExploreRailBlock {
                        required property var modelData
                        required property int index
                        width: youColumn.width
                        railId: "explore:you-search:" + modelData.tab
                        title: modelData.title
                        items: modelData.items
                        actionLabel: L10n.exploreSeeAll
                        padding: page.padding
                        metrics: page.metrics
                        onSeeAll: page.screenState.seeAllYouSection(index)
                        onOpen: (i) => page.screenState.openYouItem(index, i)
                    }
                }
                Item { width: 1; height: 24 + Platform.safeAreaBottom }
            }
        }
    }

    Component {
        id: landingBody
        ExploreDiscoveryView {
            rules: page.screenState
            padding: page.padding
            metrics: page.metrics
            scrollLocation: page.scrollLocation
            onMoved: (flick) => page.bodyMoved(flick)
        }
    }
}
