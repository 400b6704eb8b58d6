import QtQuick
import Velnoria
import Velnoria.Core

// A titled card rail of the explore page: a heading with an optional "See
// all", then one card per item.
Column {
    id: block
    spacing: 12

    property string railId: ""
    property string title: ""
    property var items: []
    property string actionLabel: ""
    property real padding: 16
    property var metrics

    signal seeAll()
    signal open(int index)

    readonly property int shape: items.length > 0 ? FocusKit.shapeOf(items[0].kind) : 0
    readonly property real cardWidth: metrics.cardWidthFor(shape)

    GlassSectionHeader {
        width: parent.width
        height: Math.max(44, implicitHeight)
        title: block.title
        actionLabel: block.actionLabel
        actionEnabled: block.actionLabel !== ""
        leftPadding: block.padding
        rightPadding: block.padding
        onAction: block.seeAll()
    }
    HorizontalMediaRail {
        width: parent.width
        height: FocusKit.heightFor(block.shape, Theme.textScale, block.cardWidth)
        railId: block.railId
        itemKeys: FocusKit.itemKeys(block.items)
        impressionItems: FocusKit.kindNames(block.items)
        itemCount: block.items.length
        gap: 20
        leftPadding: block.padding
        rightPadding: block.padding
        itemBuilder: GlassMediaCard {
            id: railCard
            property int index: 0
            width: block.cardWidth
            item: block.items[index]
            shape: block.shape
            playEnabled: CardActions.hasCardPlay(block.items, index)
            previewEnabled: true
            onTapped: block.open(index)
            onPlayRequested: CardActions.cardPlay(block.items, index, railCard)
            onPreviewRequested: MediaPreviewSheet.showMediaPreview(railCard, block.items, index)
        }
    }
}
