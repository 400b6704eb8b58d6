import QtQuick
import Velnoria
import Velnoria.Core

// Poster cards in the columns the width allows, at most `maxRows` rows
// (0: all); the grid takes the width of its columns, centred, and its cards
// start at its leading edge. It does not scroll by itself.
SectionFocusScope {
    id: grid

    property var items: []
    property int maxRows: 0
    signal open(int index)

    readonly property var layout: Theme.cardGrid(width)
    readonly property int shownCount: maxRows > 0 ? Math.min(items.length, layout.columns * maxRows) : items.length
    readonly property real cellHeight: FocusKit.heightFor(1, Theme.textScale, layout.cardWidth)

    height: cards.height

    Grid {
        id: cards
        x: (grid.width - width) / 2
        width: grid.layout.width
        columns: Math.max(1, grid.layout.columns)
        columnSpacing: 20
        rowSpacing: 24
        Repeater {
            model: grid.shownCount
            SectionFocusItem {
                id: cell
                required property int index
                itemKey: grid.items[index].id
                width: grid.layout.cardWidth
                height: grid.cellHeight
                GlassMediaCard {
                    id: gridCard
                    width: grid.layout.cardWidth
                    item: grid.items[cell.index]
                    shape: 1
                    playEnabled: CardActions.hasCardPlay(grid.items, cell.index)
                    previewEnabled: true
                    onPreviewRequested: MediaPreviewSheet.showMediaPreview(gridCard, grid.items, cell.index)
                    onTapped: grid.open(cell.index)
                    onPlayRequested: CardActions.cardPlay(grid.items, cell.index, gridCard)
                }
            }
        }
    }
}
