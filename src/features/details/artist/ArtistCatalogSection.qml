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
    readonly property int columns: Math.max(2, Math.floor((width - 32 + 20) / (160 + 20)))
    readonly property real cardWidth: (width - 32 - (columns - 1) * 20) / columns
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

    Column {
        width: parent.width
        spacing: 8
        ChipRow {
            width: parent.width
            sectionId: "detail:artist:" + section.artistId + ":catalog-type"
            model: section.catalog ? section.catalog.typeChips : []
            onChosen: (id) => section.catalog.selectType(id)
        }
        ChipRow {
            width: parent.width
            sectionId: "detail:artist:" + section.artistId + ":catalog-sort"
            model: section.catalog ? section.catalog.sortChips : []
            onChosen: (id) => section.catalog.selectSort(id)
        }
        Item { width: 1; height: 8 }
        Item {
            width: parent.width
            height: 160
            visible: section.catalog !== null && section.catalog.items.length === 0
            KitSpinner {
                anchors.centerIn: parent
                visible: section.catalog !== null && section.catalog.loading
            }
            Column {
                anchors.centerIn: parent
                spacing: 8
                visible: section.catalog !== null && !section.catalog.loading
                KitText {
                    horizontalAlignment: Text.AlignLeft
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: section.catalog && section.catalog.hasError ? L10n.detailCatalogError : L10n.detailNothingHereYet
                    color: Theme.textColor
                }
                AppRetryButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: section.catalog !== null && section.catalog.hasError
                    loading: section.catalog !== null && section.catalog.loading
                    onPressed: section.catalog.load()
                }
            }
        }
        Grid {
            id: grid
            visible: section.catalog !== null && section.catalog.items.length > 0
            columns: section.columns
            columnSpacing: 20
            rowSpacing: 24
            opacity: section.catalog && section.catalog.loading ? 0.5 : 1.0
            Behavior on opacity { NumberAnimation { duration: 150 } }
            property var detailSectionId: "detail:artist:" + section.artistId + ":catalog"
            Repeater {
                model: section.catalog ? section.catalog.items : []
                GlassMediaCard {
                    required property var modelData
                    required property int index
                    width: section.cardWidth
                    item: modelData
                    shape: section.shape
                    playEnabled: CardActions.hasCardPlay(section.catalog.items, index)
                    onTapped: section.detail.openItem(modelData)
                    onPlayRequested: section.detail.playFromList(section.catalog.items, index)
                }
            }
        }
        ExplorePager {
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
