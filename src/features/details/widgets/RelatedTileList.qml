import QtQuick
import Velnoria
import Velnoria.Core

// The side column's list of related items: artwork, title and subtitle per
// row; a row opens its item. Up and Down move between rows. One focus
// section keyed by item id, entered again at the row last focused.
SectionFocusScope {
    id: tiles

    property DetailScreenState detail: null
    property var items: []
    property var detailSectionId: sectionId

    visible: items.length > 0
    height: visible ? column.height : 0

    Column {
        id: column
        width: tiles.width
        spacing: 6
        Repeater {
            id: repeater
            model: tiles.items
            delegate: SectionFocusItem {
                id: cell
                required property var modelData
                required property int index
                readonly property Item stop: tile
                itemKey: modelData.id
                width: column.width
                height: 92
                MediaFocusable {
                    id: tile
                    objectName: cell.modelData.id
                    width: cell.width
                    height: 92
                    radius: 10
                    readonly property string subtitle: FocusKit.displaySubtitle(cell.modelData.subtitle, cell.modelData.kind,
                                                                                L10n.localeName)
                    semanticLabel: cell.modelData.title + (L10n.rightToLeft ? "، " : ", ") + subtitle
                    onTapped: tiles.detail.openItem(cell.modelData)
                    Keys.onDownPressed: (event) => event.accepted = tiles.move(cell.index + 1)
                    Keys.onUpPressed: (event) => event.accepted = tiles.move(cell.index - 1)
                    ArtworkImage {
                        id: art
                        anchors.left: parent.left
                        anchors.leftMargin: 4
                        y: 4
                        width: 56
                        height: 84
                        artSeed: cell.modelData.artSeed
                        artworkUrl: cell.modelData.artworkUrl ? String(cell.modelData.artworkUrl) : ""
                        borderRadius: 8
                        placeholderIcon: FocusKit.glyphFor(cell.modelData.kind)
                    }
                    Column {
                        anchors.left: art.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        KitText {
                            objectName: "related-title"
                            horizontalAlignment: Text.AlignLeft
                            width: parent.width
                            text: cell.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.textColor
                            font.weight: Font.Medium
                        }
                        KitText {
                            horizontalAlignment: Text.AlignLeft
                            width: parent.width
                            text: tile.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)
                        }
                    }
                }
            }
        }
    }

    function move(index) {
        if (index < 0 || index >= repeater.count) return false
        repeater.itemAt(index).stop.forceActiveFocus(Qt.TabFocusReason)
        return true
    }
}
