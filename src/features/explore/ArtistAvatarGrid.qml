import QtQuick
import Velnoria
import Velnoria.Core

// The artists tab in the cards layout: round avatars with their names in a
// centred grid.
SectionFocusScope {
    id: grid

    property var items: []
    readonly property real tileHeight: 128 + Theme.textScale * 20
    readonly property cardGridLayout layout: Theme.cardGrid(width)

    signal open(int index)

    sectionId: "explore-results:artists"
    implicitHeight: tiles.height

    Grid {
        id: tiles
        objectName: "explore-artist-grid"
        x: (grid.width - width) / 2
        columns: Math.max(1, grid.layout.columns)
        columnSpacing: 20
        rowSpacing: 24
        Repeater {
            model: grid.items
            delegate: SectionFocusItem {
                required property var modelData
                required property int index
                itemKey: modelData.id
                width: grid.layout.cardWidth
                height: grid.tileHeight
                MediaFocusable {
                    anchors.fill: parent
                    radius: 14
                    semanticLabel: modelData.title
                    onTapped: grid.open(index)
                    Column {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 4
                        spacing: 8
                        ArtworkImage {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 96
                            height: 96
                            circle: true
                            artSeed: modelData.artSeed !== undefined ? modelData.artSeed : 0
                            artworkUrl: modelData.artworkUrl ? String(modelData.artworkUrl) : ""
                            placeholderIcon: FocusKit.glyphFor(modelData.kind)
                        }
                        KitText {
                            width: grid.layout.cardWidth - 8
                            text: modelData.title
                            textFormat: Text.PlainText
                            font.pixelSize: KitMetrics.typography.bodyMedium
                            font.weight: Font.DemiBold
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }
}
