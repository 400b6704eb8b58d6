import QtQuick
import Velnoria
import Velnoria.Core

// The square collage of a playlist: a placeholder without items, the first
// item's artwork for one to three, the first four in a two-by-two grid.
// `items` holds {artSeed, artworkUrl} in playlist order.
Item {
    id: collage

    property var items: []
    property real side: 48
    property real cornerRadius: 8

    width: side
    height: side
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: collage.cornerRadius
        visible: collage.items.length === 0
        color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)
        KitIcon {
            anchors.centerIn: parent
            name: "listNotes"
            size: collage.side * 0.36
            opacity: 0.45
        }
    }
    Item {
        anchors.fill: parent
        visible: collage.items.length > 0
        Grid {
            anchors.fill: parent
            columns: collage.items.length >= 4 ? 2 : 1
            Repeater {
                model: collage.items.length >= 4 ? 4 : Math.min(collage.items.length, 1)
                ArtworkImage {
                    required property int index
                    readonly property real cell: collage.items.length >= 4 ? collage.side / 2 : collage.side
                    width: cell
                    height: cell
                    artSeed: collage.items[index].artSeed
                    artworkUrl: collage.items[index].artworkUrl
                    // Twice the cell: the whole side for a quarter, twice it for one.
                    decodeSize: Qt.size(cell * 2, cell * 2)
                    borderRadius: collage.items.length >= 4 ? 0 : collage.cornerRadius
                    placeholderIcon: "musicNote"
                }
            }
        }
    }
}
