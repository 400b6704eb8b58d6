import QtQuick
import QtQuick.Controls
import Velnoria
import Velnoria.Core

// A round player button with a player glyph: plain, glass or prominent (the
// large play button). Enter and Space activate it; the label is its tooltip.
Item {
    id: button

    property string icon: ""
    property string label: ""
    // A number drawn in the glyph (the 15 and 30 of the skip buttons).
    property string badge: ""
    property bool selected: false
    property bool glass: false
    property bool prominent: false
    property bool large: false
    property real glyphSize: large ? 30 : 22

    signal pressed()
    // Keyboard activation; unhandled, it is a press.
    signal activated()
    signal longPressed()
    property bool handlesActivation: false
    property bool handlesLongPress: false
    property bool showsTooltip: true

    readonly property real side: large ? 56 : Math.max(Theme.minTapTarget, 44)
    readonly property bool focusHighlight: activeFocus && InputModality.isKeyDriven

    implicitWidth: side
    implicitHeight: side
    opacity: enabled ? 1 : 0.38
    activeFocusOnTab: enabled

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: selected
    Accessible.checked: selected
    Accessible.onPressAction: if (button.enabled) button.pressed()

    ToolTip.visible: showsTooltip && label !== "" && tap.containsMouse && InputModality.pointerMoved
    ToolTip.delay: Theme.tooltipDelayMs
    ToolTip.text: label

    Keys.onPressed: (event) => {
        if (DpadKeys.isActivation(event.key, event.modifiers)) {
            event.accepted = true
            if (!event.isAutoRepeat && button.enabled) button.handlesActivation ? button.activated() : button.pressed()
        }
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.pressed()
        onPressAndHold: button.handlesLongPress ? button.longPressed() : button.pressed()
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: button.glass || button.prominent || button.selected
        color: button.prominent ? "white" : button.selected ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(1, 1, 1, 0.10)
        border.width: button.glass ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.16)
        opacity: tap.pressed ? 0.7 : 1
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: width / 2
        color: "transparent"
        border.width: Theme.focusRingWidth
        border.color: Qt.rgba(1, 1, 1, 0.85)
        visible: button.focusHighlight
    }
    KitIcon {
        anchors.centerIn: parent
        name: button.icon
        size: button.glyphSize
        color: button.prominent ? "#10111B" : button.selected ? Theme.accent : "white"
    }
    Text {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 1
        visible: button.badge !== ""
        text: button.badge
        color: "white"
        font.pixelSize: 7
        font.bold: true
        KitTextScale.enabled: true
    }
}
