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
    readonly property bool quartered: items.length >= 4

    width: side
    height: side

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

    ArtworkImage {
        objectName: "playlistArtworkSingle"
        anchors.fill: parent
        visible: collage.items.length > 0 && !collage.quartered
        artSeed: collage.items.length > 0 ? collage.items[0].artSeed : 0
        artworkUrl: collage.items.length > 0 ? collage.items[0].artworkUrl : ""
        decodeSize: Qt.size(collage.side * 2, collage.side * 2)
        borderRadius: collage.cornerRadius
        placeholderIcon: "musicNote"
    }

    // Four square quarters meet inside the square, so only the whole has
    // corners to round: the grid is drawn once into a texture and the kit's
    // rounded cut shows that texture as it shows a single picture. Built
    // only for a collage, the one kind that needs the buffer.
    Loader {
        objectName: "playlistArtworkCollage"
        anchors.fill: parent
        active: collage.quartered
        sourceComponent: Item {
            Grid {
                id: quarters
                width: collage.side
                height: collage.side
                columns: 2
                Repeater {
                    model: 4
                    ArtworkImage {
                        required property int index
                        width: collage.side / 2
                        height: collage.side / 2
                        // Read while the list shrinks, before the loader lets go.
                        readonly property var entry: collage.items[index] || ({})
                        artSeed: entry.artSeed || 0
                        artworkUrl: entry.artworkUrl || ""
                        // The whole side for a quarter: twice its own.
                        decodeSize: Qt.size(collage.side, collage.side)
                        placeholderIcon: "musicNote"
                    }
                }
            }
            ShaderEffectSource {
                id: grid
                anchors.fill: parent
                sourceItem: quarters
                hideSource: true
                visible: false
            }
            RoundedClip {
                objectName: "playlistArtworkCut"
                anchors.fill: parent
                radius: collage.cornerRadius
                source: grid
            }
        }
    }
}
