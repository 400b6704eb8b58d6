import QtQuick
import Velnoria
import Velnoria.Core

// "All releases": type chips with counts, sort chips, a card grid and the
// pager; gone for an artist without releases.
DetailSection {
    id: section

    property ArtistCatalogController catalog: null
    property string artistId: ""
    property DetailScreenState detail: null
    readonly property var metrics: Theme.cardMetrics(width)
    // The shared card grid over the width the section's body has.
    readonly property var gridLayout: Theme.cardGrid(body.width)
    readonly property int columns: gridLayout.columns
    readonly property real cardWidth: gridLayout.cardWidth
    readonly property int shape: catalog && catalog.posterCards ? 1 : 0

    // Paging brings the section's top back into view.
    signal scrollIntoView()
    function goToPage(p) {
        section.catalog.goToPage(p)
        section.scrollIntoView()
    }

    title: L10n.detailAllReleases
    detailSectionId: "catalog"
    visible: catalog !== null && !catalog.removed
    height: visible ? implicitHeight : 0

    // Type chips, 8, sort chips, 16, the body, 16, the pager.
    Column {
        id: body
        objectName: "artist-catalog-body"
        width: parent.width
        spacing: 0
        ChipRow {
            width: parent.width
            sectionId: "detail:artist:" + section.artistId + ":catalog-type"
            model: section.catalog ? section.catalog.typeChips : []
            onChosen: (id) => section.catalog.selectType(id)
        }
        Item { width: 1; height: 8 }
        ChipRow {
            width: parent.width
            sectionId: "detail:artist:" + section.artistId + ":catalog-sort"
            model: section.catalog ? section.catalog.sortChips : []
            onChosen: (id) => section.catalog.selectSort(id)
        }
        Item { width: 1; height: 16 }
        Item {
            width: parent.width
            height: 160
            visible: section.catalog !== null && section.catalog.items.length === 0
            readonly property bool failed: section.catalog !== null && section.catalog.hasError
            readonly property bool loading: section.catalog !== null && section.catalog.loading
            KitSpinner {
                objectName: "artist-catalog-spinner"
                anchors.centerIn: parent
                width: 28
                height: 28
                strokeWidth: 2.5
                color: Theme.primary
                visible: parent.loading && !parent.failed
            }
            // A retry keeps the error and its button up, the button busy,
            // until the answer comes.
            Column {
                anchors.centerIn: parent
                spacing: 8
                visible: parent.failed || !parent.loading
                KitText {
                    objectName: "artist-catalog-message"
                    horizontalAlignment: Text.AlignLeft
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: parent.parent.failed ? L10n.detailCatalogError : L10n.detailNothingHereYet
                    color: Theme.textColor
                }
                AppRetryButton {
                    objectName: "artist-catalog-retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: parent.parent.failed
                    loading: parent.parent.loading
                    onPressed: section.catalog.load()
                }
            }
        }
        // One focus section, entered again at the card last focused.
        SectionFocusScope {
            objectName: "artist-catalog-cards"
            visible: section.catalog !== null && section.catalog.items.length > 0
            sectionId: "detail:artist:" + section.artistId + ":catalog"
            width: grid.width
            height: visible ? grid.height : 0
            property var detailSectionId: sectionId
            Grid {
                id: grid
                objectName: "artist-catalog-grid"
                columns: section.columns
                columnSpacing: 20
                rowSpacing: 24
                opacity: section.catalog && section.catalog.loading ? 0.5 : 1.0
                Behavior on opacity { NumberAnimation { duration: 150 } }
                Repeater {
                    model: section.catalog ? section.catalog.items : []
                    SectionFocusItem {
                        id: cell
                        required property var modelData
                        required property int index
                        itemKey: modelData.id
                        width: section.cardWidth
                        height: FocusKit.heightFor(section.shape, Theme.textScale, section.cardWidth)
                        GlassMediaCard {
                            id: card
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: section.cardWidth
                            item: cell.modelData
                            shape: section.shape
                            playEnabled: CardActions.hasCardPlay(section.catalog.items, cell.index)
                            previewEnabled: true
                            onTapped: section.detail.openItem(cell.modelData)
                            onPlayRequested: section.detail.playFromList(section.catalog.items, cell.index)
                            onPreviewRequested: MediaPreviewSheet.showMediaPreview(card, section.catalog.items, cell.index)
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 16 }
        ExplorePager {
            objectName: "artist-catalog-pager"
            width: parent.width
            current: section.catalog ? section.catalog.page : 1
            count: section.catalog ? section.catalog.pageCount : 1
            windowWidth: section.width
            // Only its page-number rule is used.
            rules: ExploreScreenState {}
            onPageRequested: (p) => section.goToPage(p)
        }
    }
}
