import QtQuick
import Velnoria
import Velnoria.Core

// A focusable tap surface without glass: a focus ring while focused from the
// keyboard, a dim while pressed, Enter/Space/Select to activate.
Item {
    id: tappable

    property real radius: 0
    default property alias content: inner.data
    signal tapped()

    readonly property bool down: area.pressed
    readonly property bool focusHighlight: activeFocus && InputModality.isKeyDriven && enabled

    activeFocusOnTab: enabled
    Accessible.ignored: true

    Keys.onPressed: (event) => {
        if (DpadKeys.isActivation(event.key, event.modifiers)) {
            event.accepted = true
            if (!event.isAutoRepeat) tappable.tapped()
        }
    }

    Item {
        id: inner
        anchors.fill: parent
        opacity: tappable.down ? Theme.pressedOpacity : 1
        Behavior on opacity { NumberAnimation { duration: Theme.pressDimMs; easing.type: Easing.OutCubic } }
    }

    Rectangle {
        anchors.fill: parent
        radius: tappable.radius
        color: Theme.focusRingFill
        border.width: Theme.focusRingWidth
        border.color: Theme.focusRingBorder
        opacity: tappable.focusHighlight ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.focusRingMs } }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: tappable.enabled
        cursorShape: tappable.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tappable.tapped()
    }
}
