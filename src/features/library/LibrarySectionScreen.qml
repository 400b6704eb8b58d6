import QtQuick
import Velnoria
import Velnoria.Core

// "/library/<section>": one part of the library as rows or a poster grid,
// with kind chips and the sort menu carried in the location's query. The
// page stays when only the query changes, so a new filter or sort shows the
// loaded rows again without a load.
RoutePageFrame {
    id: page

    readonly property string section: Router.params.section !== undefined ? String(Router.params.section) : ""
    readonly property real pad: Theme.horizontalPaddingFor(width)
    readonly property bool continueSection: section === "continue-watching"
    readonly property bool loadingState: controller.loading && controller.loadedCount === 0
    readonly property bool failedState: !loadingState && controller.errorKey !== ""
    readonly property bool hasRows: !loadingState && !failedState && controller.count > 0
    readonly property bool gridMode: hasRows && !continueSection && section !== "playlists" && !controller.allSongs

    title: L10n.libraryTitle

    LibraryController {
        id: controller
        kindFilter: Router.query.kind !== undefined ? String(Router.query.kind) : ""
        sort: Router.query.sort === "title" ? "title" : "recent"
    }
    LibrarySignInDialogHost {}

    onSectionChanged: if (section !== "") controller.applySection(section)
    Component.onCompleted: Qt.callLater(function () { if (page.section !== "") controller.applySection(page.section) })
    Component.onDestruction: controller.dispose()

    function sectionTitle() {
        switch (section) {
        case "continue-watching": return L10n.libraryCategoryContinue
        case "watch-later": return L10n.libraryCategoryMyList
        case "likes": return L10n.libraryLikesTitle
        case "playlists": return L10n.libraryCategoryPlaylists
        default: return L10n.libraryTitle
        }
    }
    function pageTitle() {
        if (section === "likes" && controller.kindFilter !== "") return LibraryTexts.kindPlural(controller.kindFilter)
        return sectionTitle()
    }
    function setKind(kind) {
        if (kind === controller.kindFilter) return
        Navigation.appReplace(controller.locationWithKind(section, kind))
    }
    function setSort(sort) {
        if (sort === controller.sort) return
        Navigation.appReplace(controller.locationWithSort(section, sort))
    }
    function createPlaylist() {
        PlaylistNameSheet.show(L10n.libraryNewPlaylist).then(function (name) {
            if (name !== undefined && name !== null) PlaylistActions.createPlaylist(name)
        })
    }
    function openEntry(row) {
        if (section === "playlists") Navigation.go("/library/playlist/" + Router.encodeSegment(controller.itemAt(row).id))
        else Navigation.openMediaItem(controller.itemAt(row))
    }
    // The last row gone (deleted from its menu) leaves the focus on the list
    // itself, where it shows nowhere: the block shown in its place takes it.
    function takeFocusFromList(block) {
        const f = page.Window.activeFocusItem
        if (f && (f.objectName === "library-section-list" || f.objectName === "library-section-grid")) block.focusAction()
    }
    function openPlaylistOptions(row) {
        const item = controller.itemAt(row)
        PlaylistOptionsSheet.show(item.id, item.title, true, function () { controller.reload() })
    }


    Component {
        id: headerComponent
        Column {
            width: ListView.view ? ListView.view.width : GridView.view.width
            LibraryPageHeader {
                title: page.pageTitle()
                subtitle: page.hasRows ? L10n.texts.libraryPlaylistItemCount(controller.count) : ""
                sectionId: "library-section:" + page.section + ":toolbar"
                horizontalPadding: page.pad
                showBack: true
                onBack: Navigation.appBack("/library")
                actions: page.section === "playlists" ? newButton : null
            }
            Item { width: 1; height: sortBar.visible ? 16 : 0 }
            LibrarySortFilterBar {
                id: sortBar
                objectName: "library-sort-bar"
                visible: !page.loadingState && !page.failedState && controller.loadedCount > 0 && !page.continueSection
                width: parent.width
                sectionId: "library-section:" + page.section + ":controls"
                kinds: controller.kinds
                kindFilter: controller.kindFilter
                sort: controller.sort
                horizontalPadding: page.pad
                onKindChosen: (kind) => page.setKind(kind)
                onSortChosen: (sort) => page.setSort(sort)
            }
            Item { width: 1; height: 16 }
            Loader {
                width: parent.width
                active: !page.hasRows
                visible: active
                sourceComponent: page.loadingState ? shimmer : page.failedState ? failed
                               : controller.loadedCount === 0 ? emptyBlock : noResults
            }
        }
    }
    Component {
        id: newButton
        SectionFocusItem {
            itemKey: "action-0"
            NewPlaylistButton { onPressed: page.createPlaylist() }
        }
    }
    Component {
        id: footerComponent
        Item { width: 1; height: AppShellScope.bottomInset + Platform.safeAreaBottom + 24 }
    }
    Component {
        id: shimmer
        Column {
            Repeater {
                model: 5
                Row {
                    x: page.pad
                    topPadding: 8
                    bottomPadding: 8
                    spacing: 12
                    ShimmerPlaceholder { width: page.continueSection ? 140 : 48; height: page.continueSection ? 78 : 48; radius: 14 }
                    Column {
                        spacing: 8
                        anchors.verticalCenter: parent.verticalCenter
                        ShimmerPlaceholder { width: 160; height: 12; radius: 6 }
                        ShimmerPlaceholder { width: 100; height: 12; radius: 6 }
                    }
                }
            }
        }
    }
    Component {
        id: failed
        StatePanel {
            objectName: "library-section-error"
            variant: KitEnums.StatePanelVariant.compact
            icon: "warning"
            title: L10n.libraryErrorTitle
            message: L10n.librarySectionError
            actionLabel: L10n.libraryRetry
            actionEnabled: true
            onAction: controller.reload()
        }
    }
    Component {
        id: emptyBlock
        LibraryEmptyState {
            id: emptyState
            objectName: "library-section-empty"
            Component.onCompleted: Qt.callLater(page.takeFocusFromList, emptyState)
            readonly property var spec: ({
                "continue-watching": { icon: "playCircle", title: L10n.libraryEmptyContinueTitle, message: L10n.libraryEmptyContinueMessage },
                "watch-later": { icon: "bookmark", title: L10n.libraryEmptyMyListTitle, message: L10n.libraryEmptyMyListMessage },
                "likes": { icon: "heart", title: L10n.libraryEmptyLikesTitle, message: L10n.libraryEmptyLikesMessage },
                "playlists": { icon: "listNotes", title: L10n.libraryEmptyPlaylistsTitle, message: L10n.libraryEmptyPlaylistsMessage }
            })
            readonly property var entry: spec[page.section] !== undefined ? spec[page.section]
                                                                         : { icon: "inbox", title: L10n.libraryNoResults, message: L10n.libraryNothingHere }
            icon: entry.icon
            title: entry.title
            message: entry.message
            hasAction: spec[page.section] !== undefined
            primary: true
            actionLabel: page.section === "playlists" ? L10n.libraryNewPlaylist : L10n.libraryBrowse
            actionIcon: page.section === "playlists" ? "add" : "search"
            onAction: page.section === "playlists" ? page.createPlaylist() : Navigation.go("/explore")
        }
    }
    Component {
        id: noResults
        LibraryEmptyState {
            id: noResultsState
            objectName: "library-section-no-results"
            Component.onCompleted: Qt.callLater(page.takeFocusFromList, noResultsState)
            icon: "filter"
            title: L10n.libraryNoResults
            message: L10n.libraryNothingHere
            actionLabel: L10n.libraryAll
            hasAction: true
            onAction: page.setKind("")
        }
    }

    // One lazy list (or grid) that carries the header, the bar and the states
    // in its header, so only the rows on screen are built. The rows are one
    // focus section that the page, built again on the way back from a row,
    // enters at the row it left.
    SectionFocusScope {
        anchors.fill: parent
        sectionId: "library-section:" + page.section
        focus: true
        Loader {
            anchors.fill: parent
            sourceComponent: page.gridMode ? gridView : listView
            focus: true
        }
    }
    Component {
        id: listView
        ListView {
            id: list
            objectName: "library-section-list"
            model: page.hasRows && !page.gridMode ? controller : null
            header: headerComponent
            footer: footerComponent
            clip: true
            focus: true
            keyNavigationEnabled: true
            // Always draggable, so even a short list can be pulled to refresh.
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            reuseItems: true
            ScrollMemory { flickable: list; key: "library-" + page.section }
            PullToRefresh {
                objectName: "library-section-refresh"
                z: 2
                width: list.width
                y: list.originY - height
                flickable: list
                refreshing: controller.loading
                onRefresh: controller.reload()
            }
            highlightMoveDuration: 0
            // A reload that took the row under the focus away keeps the focus
            // at its place: on the row that moved up into it, or on the new
            // last row when the last one went. Left past the end, the current
            // index gives the focus to no row, and the arrows would start
            // from there.
            onCountChanged: if (count > 0 && currentIndex >= count) currentIndex = count - 1
            delegate: SectionFocusItem {
                id: cell
                required property int index
                required property string entryId
                required property string title
                required property string subtitle
                required property var artSeed
                required property var artworkUrl
                required property var progress
                required property int itemCount
                required property int kind
                itemKey: entryId
                width: ListView.view.width
                height: page.continueSection ? 94 : 64
                focus: ListView.isCurrentItem

                // Rows read as one grouped panel: only the first and the last
                // show their rounded corners.
                Item {
                    visible: !page.continueSection
                    x: page.pad
                    width: parent.width - 2 * page.pad
                    height: parent.height
                    clip: true
                    Rectangle {
                        readonly property real above: cell.index === 0 ? 0 : 12
                        readonly property real below: cell.index === controller.count - 1 ? 0 : 12
                        y: -above
                        width: parent.width
                        height: parent.height + above + below
                        radius: 12
                        color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.05)
                    }
                }
                Rectangle {
                    visible: !page.continueSection && cell.index > 0
                    x: cell.LayoutMirroring.enabled ? page.pad : page.pad + 72
                    width: parent.width - 2 * page.pad - 72
                    height: 0.5
                    color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.16)
                }
                LibraryListRow {
                    id: sectionRow
                    visible: !page.continueSection
                    x: page.pad
                    width: parent.width - 2 * page.pad
                    focus: true
                    title: cell.title
                    subtitle: page.section === "playlists" ? L10n.texts.libraryPlaylistItemCount(cell.itemCount) : cell.subtitle
                    semanticLabel: page.section === "playlists"
                                   ? L10n.texts.libraryPlaylistRowLabel(cell.title, L10n.texts.libraryPlaylistItemCount(cell.itemCount))
                                   : (cell.subtitle !== "" ? L10n.texts.libraryRowLabel(cell.title, cell.subtitle) : cell.title)
                    artSeed: cell.artSeed
                    artworkUrl: cell.artworkUrl !== undefined && cell.artworkUrl !== null ? String(cell.artworkUrl) : ""
                    artwork: page.section === "playlists" ? playlistArt : null
                    onTapped: page.openEntry(cell.index)
                    onMore: page.section === "playlists" ? page.openPlaylistOptions(cell.index)
                          : MediaPreviewSheet.showMediaPreview(sectionRow, controller.itemsForPreview(), cell.index)
                    Component {
                        id: playlistArt
                        PlaylistArtwork {
                            items: PlaylistActions.artworkItemsFor(cell.entryId)
                            side: 48
                            cornerRadius: 8
                        }
                    }
                }
                MediaFocusable {
                    visible: page.continueSection
                    x: page.pad
                    width: parent.width - 2 * page.pad
                    height: 78
                    y: 8
                    radius: 14
                    focus: true
                    activeFocusOnTab: true
                    semanticLabel: L10n.texts.libraryResumeLabel(cell.title, cell.subtitle)
                    onTapped: controller.openContinueEntry(cell.index)
                    // Anchored, not placed: the still stands at the row's
                    // start edge and the titles after it in either direction.
                    ArtworkImage {
                        id: still
                        anchors.left: parent.left
                        width: 140
                        height: 78
                        borderRadius: 12
                        artSeed: cell.artSeed
                        artworkUrl: cell.artworkUrl !== undefined && cell.artworkUrl !== null ? String(cell.artworkUrl) : ""
                        placeholderIcon: "playCircle"
                        ResumeFractionBar {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 4
                            fraction: cell.progress !== undefined && cell.progress !== null ? cell.progress : 0
                        }
                    }
                    Column {
                        anchors.left: still.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        KitText {
                            width: parent.width
                            text: cell.title
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        KitText {
                            width: parent.width
                            text: controller.subtitleAt(cell.index)
                            textFormat: Text.PlainText
                            font.pixelSize: KitMetrics.typography.bodySmall
                            opacity: 0.6
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                }
            }
        }
    }
    Component {
        id: gridView
        GridView {
            id: grid
            objectName: "library-section-grid"
            readonly property var layout: Theme.cardGrid(width - 2 * page.pad)
            model: page.gridMode ? controller : null
            header: headerComponent
            footer: footerComponent
            clip: true
            focus: true
            keyNavigationEnabled: true
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            leftMargin: (width - layout.width) / 2
            // As in the list: the focus stays at the place of a card taken away.
            onCountChanged: if (count > 0 && currentIndex >= count) currentIndex = count - 1
            ScrollMemory { flickable: grid; key: "library-" + page.section }
            PullToRefresh {
                objectName: "library-section-refresh"
                z: 2
                width: grid.width
                x: grid.contentX
                y: grid.originY - height
                flickable: grid
                refreshing: controller.loading
                onRefresh: controller.reload()
            }
            cellWidth: layout.cardWidth + 20
            cellHeight: FocusKit.heightFor(1, Theme.textScale, layout.cardWidth) + 24
            delegate: SectionFocusItem {
                id: card
                required property int index
                required property string entryId
                required property var mediaItem
                itemKey: entryId
                width: grid.layout.cardWidth
                height: grid.cellHeight - 24
                focus: GridView.isCurrentItem
                GlassMediaCard {
                    id: sectionCard
                    width: grid.layout.cardWidth
                    item: card.mediaItem
                    shape: 1
                    focus: true
                    playEnabled: card.mediaItem.kind === 0 || card.mediaItem.kind === 1
                    previewEnabled: true
                    onPreviewRequested: MediaPreviewSheet.showMediaPreview(sectionCard, controller.itemsForPreview(), card.index)
                    onTapped: page.openEntry(card.index)
                    onPlayRequested: CardActions.cardPlay(controller.itemsForPreview(), card.index, sectionCard)
                }
            }
        }
    }
}
