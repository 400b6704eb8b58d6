import QtQuick
import Velnoria
import Velnoria.Core

// A titled rail of cards shaped by the first item's kind; a card opens its
// item and its play button plays the rail's items of the same kind.
DetailSection {
    id: rail

    property DetailScreenState detail: null
    // The page frame (previews now open through MediaPreviewSheet).
    property var scaffold: null
    property string sectionId: ""
    property var items: []
    property real cardWidth: 140
    readonly property int shape: items.length > 0 ? FocusKit.shapeOf(items[0].kind) : 0

    detailSectionId: sectionId
    visible: items.length > 0
    height: visible ? implicitHeight : 0

    HorizontalMediaRail {
        // The cards run under the page's side padding, the header keeps it.
        x: -rail.horizontalPadding
        width: rail.width
        height: FocusKit.heightFor(rail.shape, Theme.textScale, rail.cardWidth)
        railId: rail.sectionId
        clip: true
        itemKeys: FocusKit.itemKeys(rail.items)
        impressionItems: FocusKit.kindNames(rail.items)
        itemCount: rail.items.length
        gap: 20
        leftPadding: 16
        rightPadding: 16
        itemBuilder: GlassMediaCard {
            id: card
            property int index: 0
            width: rail.cardWidth
            item: rail.items[index]
            shape: rail.shape
            playEnabled: CardActions.hasCardPlay(rail.items, index)
            previewEnabled: true
            onPreviewRequested: MediaPreviewSheet.showMediaPreview(card, rail.items, index)
            onTapped: rail.detail.openItem(rail.items[index])
            onPlayRequested: rail.detail.playFromList(rail.items, index)
        }
    }
}
