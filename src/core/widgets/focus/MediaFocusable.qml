import QtQuick
import Velnoria
import Velnoria.Core

// Makes any surface one focusable, pressable unit: the focus frame while
// focused from the keyboard (drawn `radius` + 4 so it stays concentric), a dim
// while pressed, the pointing-hand cursor, and one accessible button.
// `tapped` runs on click and on Enter/Space/Select; `longPressed` (a long
// press or the context-menu key) only when `longPressEnabled` (otherwise a
// long press is an ordinary tap).
Item {
    id: focusable

    property string semanticLabel: ""
    property real radius: FocusKit.metrics.cardRadius
    property bool longPressEnabled: false
    property bool secondaryClickEnabled: false
    // How far outside the surface the frame is drawn; negative draws it
    // inside, for rows in a container that clips to its rounded card.
    property real frameInset: FocusKit.metrics.frameInset
    property real frameRadius: radius + frameInset
    default property alias content: inner.data

    signal tapped()
    signal longPressed()
    signal secondaryClicked()

    readonly property bool highlight: activeFocus && InputModality.isKeyDriven
    readonly property bool pressed: area.containsPress && area.pressedButtons & Qt.LeftButton

    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: semanticLabel
    Accessible.onPressAction: focusable.tapped()

    Keys.onPressed: (event) => {
        if (DpadKeys.isActivation(event.key, event.modifiers)) {
            event.accepted = true
            if (!event.isAutoRepeat) focusable.tapped()
        } else if (event.key === Qt.Key_Menu && focusable.longPressEnabled && focusable.activeFocus) {
            // The keyboard's way to a long press (a card's preview); a key
            // that bubbled up from a button inside is that button's.
            event.accepted = true
            if (!event.isAutoRepeat) focusable.longPressed()
        }
    }

    // Built the first time the keyboard reaches the surface, then kept: a
    // page of cards builds no frames for cards nobody moves to. It starts
    // hidden and is then told to show, so it fades in that first time too.
    property bool frameWanted: false
    onHighlightChanged: if (highlight) frameWanted = true
    Loader {
        anchors.fill: parent
        active: focusable.frameWanted
        sourceComponent: FocusFrameOverlay {
            objectName: "focusFrame"
            inset: focusable.frameInset
            radius: Math.max(0, focusable.frameRadius)
        }
        onLoaded: item.shown = Qt.binding(() => focusable.highlight)
    }

    // Below the content, so buttons on the surface take their own clicks.
    MouseArea {
        id: area
        anchors.fill: parent
        acceptedButtons: focusable.secondaryClickEnabled ? (Qt.LeftButton | Qt.RightButton) : Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) focusable.secondaryClicked()
            else focusable.tapped()
        }
        onPressAndHold: (mouse) => {
            if (focusable.longPressEnabled && mouse.button === Qt.LeftButton) focusable.longPressed()
            else mouse.accepted = false
        }
    }

    Item {
        id: inner
        anchors.fill: parent
        opacity: focusable.pressed ? Theme.pressedOpacity : 1
        Behavior on opacity { NumberAnimation { duration: Theme.pressDimMs; easing.type: Easing.OutCubic } }
    }
}
