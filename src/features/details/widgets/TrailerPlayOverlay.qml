import QtQuick
import Velnoria
import Velnoria.Core

// A round play mark in the middle of a trailer or episode thumbnail.
Item {
    id: overlay
    property real diameter: 48

    Rectangle {
        anchors.centerIn: parent
        width: overlay.diameter
        height: overlay.diameter
        radius: overlay.diameter / 2
        color: Qt.rgba(0, 0, 0, 0.55)
        KitIcon {
            anchors.centerIn: parent
            name: "play"
            size: overlay.diameter * 0.5
            color: "white"
        }
    }
}
