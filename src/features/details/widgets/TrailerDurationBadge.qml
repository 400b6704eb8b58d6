import QtQuick
import Velnoria
import Velnoria.Core

// The trailer's length in a dark pill at the thumbnail's bottom corner.
Rectangle {
    id: badge
    property string text: ""

    width: label.implicitWidth + 12
    height: label.implicitHeight + 4
    radius: 4
    color: Qt.rgba(0, 0, 0, 0.7)
    KitText {
        horizontalAlignment: Text.AlignLeft
        id: label
        anchors.centerIn: parent
        text: badge.text
        color: "white"
        font.pixelSize: 12 * Theme.textScale
    }
}
