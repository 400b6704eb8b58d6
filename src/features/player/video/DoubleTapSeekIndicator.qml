import QtQuick
import Velnoria
import Velnoria.Core

// The fading circle that answers a double tap; it ignores pointers.
Item {
    id: indicator

    property bool forward: true
    property int seconds: 15
    property int restartKey: 0
    property string label: ""

    onRestartKeyChanged: if (!Theme.reducedMotion) fade.restart()
    onVisibleChanged: if (visible && !Theme.reducedMotion) fade.restart()

    Rectangle {
        id: disc
        width: 80
        height: 80
        radius: 40
        color: Qt.rgba(0, 0, 0, 0.45)
        anchors.verticalCenter: parent.verticalCenter
        x: (indicator.forward ? indicator.width * 0.75 : indicator.width * 0.25) - width / 2
        Accessible.role: Accessible.StaticText
        Accessible.name: indicator.label
        KitIcon {
            anchors.centerIn: parent
            name: indicator.forward ? "seekForward" : "seekBack"
            size: 36
            color: "white"
        }
        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            text: indicator.seconds
            color: "white"
            font.pixelSize: 10
            font.bold: true
            KitTextScale.enabled: true
        }
        NumberAnimation on opacity {
            id: fade
            from: 1
            to: 0
            duration: 700
            easing.type: Easing.InQuad
            running: false
        }
    }
}
