import QtQuick
import Velnoria
import Velnoria.Core

// A titled block of the settings list: the header over a grouped glass card
// holding the rows.
Column {
    id: section

    property string title: ""
    default property alias rows: card.data

    spacing: 8
    width: parent ? parent.width : 0

    KitText {
        x: 16
        width: parent.width - 32
        text: section.title
        font.pixelSize: 13
        font.weight: Font.DemiBold
        opacity: 0.7
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.Heading
    }
    Rectangle {
        width: parent.width
        height: card.implicitHeight
        radius: 16
        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
        border.color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.10)
        clip: true
        Column {
            id: card
            width: parent.width
        }
    }
}
