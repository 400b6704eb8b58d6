import QtQuick
import Velnoria
import Velnoria.Core

// The running time over a trailer or episode thumbnail.
Rectangle {
    property string label: ""
    implicitWidth: badgeText.implicitWidth + 16
    implicitHeight: badgeText.implicitHeight + 6
    radius: 6
    color: Qt.rgba(0, 0, 0, 0.55)
    KitText {
        id: badgeText
        anchors.centerIn: parent
        text: parent.label
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: "white"
    }
}
