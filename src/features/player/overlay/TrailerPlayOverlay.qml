import QtQuick
import Velnoria
import Velnoria.Core

// The play glyph centred over a trailer thumbnail; not read by screen readers.
Item {
    anchors.centerIn: parent
    width: 56
    height: 56
    Accessible.ignored: true
    Rectangle {
        anchors.fill: parent
        radius: 28
        color: Theme.glassColor
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.16)
    }
    KitIcon {
        anchors.centerIn: parent
        name: "playFilled"
        size: 28
        color: Theme.textColor
    }
}
