import QtQuick
import Velnoria
import Velnoria.Core

// The shared frame of the player's notice cards: a glass panel with a leading
// icon, the text and a trailing row of buttons.
Rectangle {
    id: frame

    property string icon: "info"
    property string text: ""
    property int maximumLineCount: 2
    default property alias buttons: buttonRow.data
    property alias extra: extraSlot.data

    implicitHeight: content.implicitHeight + 24
    radius: 16
    color: "#CC1D1F2C"
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.14)

    Column {
        id: content
        x: 16
        y: 12
        width: parent.width - 28
        spacing: 8
        Row {
            width: parent.width
            spacing: 12
            KitIcon {
                id: glyph
                name: frame.icon
                size: 20
                color: Qt.rgba(1, 1, 1, 0.7)
                anchors.verticalCenter: parent.verticalCenter
            }
            KitText {
                width: parent.width - glyph.width - buttonRow.width - 24
                anchors.verticalCenter: parent.verticalCenter
                text: frame.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: frame.maximumLineCount
                elide: Text.ElideRight
                color: Qt.rgba(1, 1, 1, 0.7)
            }
            Row {
                id: buttonRow
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Item {
            id: extraSlot
            width: parent.width
            height: childrenRect.height
            visible: children.length > 0
        }
    }
}
