import QtQuick
import Velnoria
import Velnoria.Core

// The side column's list of related items: artwork, title and subtitle per
// row; a row opens its item. Up and Down move between rows.
FocusScope {
    id: tiles

    property DetailScreenState detail: null
    property string sectionId: ""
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
            delegate: FocusScope {
                id: tile
                required property var modelData
                required property int index
                objectName: modelData.id
                width: column.width
                height: 92
                activeFocusOnTab: true
                readonly property string subtitle: FocusKit.displaySubtitle(modelData.subtitle, modelData.kind, L10n.localeName)
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title + (L10n.rightToLeft ? "، " : ", ") + subtitle
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: tile.activeFocus ? Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08) : "transparent"
                    border.width: tile.activeFocus && InputModality.isKeyDriven ? Theme.focusRingWidth : 0
                    border.color: Theme.accent
                }
                ArtworkImage {
                    id: art
                    anchors.left: parent.left
                    anchors.leftMargin: 4
                    y: 4
                    width: 56
                    height: 84
                    artSeed: tile.modelData.artSeed
                    artworkUrl: tile.modelData.artworkUrl ? String(tile.modelData.artworkUrl) : ""
                    borderRadius: 8
                    placeholderIcon: FocusKit.glyphFor(tile.modelData.kind)
                }
                Column {
                    anchors.left: art.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    KitText {
                        horizontalAlignment: Text.AlignLeft
                        width: parent.width
                        text: tile.modelData.title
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
                MouseArea { anchors.fill: parent; onClicked: tiles.detail.openItem(tile.modelData) }
                Keys.onPressed: (event) => {
                    if (!DpadKeys.isActivation(event.key, event.modifiers)) return
                    event.accepted = true
                    if (!event.isAutoRepeat) tiles.detail.openItem(tile.modelData)
                }
                Keys.onDownPressed: (event) => event.accepted = tiles.move(index + 1)
                Keys.onUpPressed: (event) => event.accepted = tiles.move(index - 1)
            }
        }
    }

    function move(index) {
        if (index < 0 || index >= repeater.count) return false
        repeater.itemAt(index).forceActiveFocus(Qt.TabFocusReason)
        return true
    }
}
