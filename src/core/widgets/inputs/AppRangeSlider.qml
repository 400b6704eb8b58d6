import QtQuick
import QtQuick.Controls
import Velnoria
import Velnoria.Core

// A slider with two ends over from..to in steps of `stepSize`. The ends are
// shown from `low` and `high`; `moved(low, high)` reports only what the user
// does, so drawing given ends never writes anything back.
Item {
    id: root

    property real from: 0
    property real to: 1
    property real stepSize: 0
    property real low: from
    property real high: to
    property string lowLabel: ""
    property string highLabel: ""
    property color activeColor: palette.windowText
    property string semanticLabel: ""

    signal moved(real low, real high)

    implicitHeight: 56
    implicitWidth: 240

    RangeSlider {
        id: slider
        objectName: "range-slider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 32
        from: root.from
        to: root.to
        stepSize: root.stepSize
        snapMode: RangeSlider.SnapAlways
        live: true
        Accessible.name: root.semanticLabel
        Component.onCompleted: setValues(root.low, root.high)
        Connections {
            target: root
            function onLowChanged() { if (!slider.first.pressed) slider.first.value = root.low }
            function onHighChanged() { if (!slider.second.pressed) slider.second.value = root.high }
        }
        first.onMoved: root.moved(slider.first.value, slider.second.value)
        second.onMoved: root.moved(slider.first.value, slider.second.value)

        background: Item {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - 2
            width: slider.availableWidth
            height: 4
            Rectangle {
                anchors.fill: parent
                radius: 2
                color: Qt.rgba(root.activeColor.r, root.activeColor.g, root.activeColor.b, 0.24)
            }
            // Mirrored, the first end sits right of the second: the span runs
            // from whichever is leftmost.
            Rectangle {
                objectName: "range-span"
                x: Math.min(slider.first.visualPosition, slider.second.visualPosition) * parent.width
                width: Math.abs(slider.second.visualPosition - slider.first.visualPosition) * parent.width
                height: parent.height
                radius: 2
                color: root.activeColor
            }
        }
        first.handle: Rectangle {
            x: slider.leftPadding + slider.first.visualPosition * slider.availableWidth - width / 2
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 20
            height: 20
            radius: 10
            color: root.activeColor
            border.width: slider.first.handle.activeFocus ? 3 : 0
            border.color: Theme.primary
        }
        second.handle: Rectangle {
            x: slider.leftPadding + slider.second.visualPosition * slider.availableWidth - width / 2
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 20
            height: 20
            radius: 10
            color: root.activeColor
            border.width: slider.second.handle.activeFocus ? 3 : 0
            border.color: Theme.primary
        }
    }

    // The ends' values over their handles.
    KitText {
        readonly property real px: slider.leftPadding + slider.first.visualPosition * slider.availableWidth
        text: root.lowLabel
        font.pixelSize: 12
        x: Math.max(0, Math.min(root.width - width, px - width / 2))
        anchors.bottom: slider.top
    }
    KitText {
        readonly property real px: slider.leftPadding + slider.second.visualPosition * slider.availableWidth
        text: root.highLabel
        font.pixelSize: 12
        x: Math.max(0, Math.min(root.width - width, px - width / 2))
        anchors.bottom: slider.top
    }
}
