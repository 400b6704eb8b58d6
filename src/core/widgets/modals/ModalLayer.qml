import QtQuick
import Velnoria
import Velnoria.Core

// One modal on the host: its barrier and its body. Only the top modal reacts
// to Escape; a modal that is closing lets input through to what lies below.
FocusScope {
    id: modalLayer

    required property AppModalRoute route
    // Moves focus inside this modal for the arrow keys.
    property ModalFocusTrap focusTrap: null
    readonly property real progress: Math.max(0, Math.min(1, route.easedValue))

    anchors.fill: parent
    enabled: !route.done

    Accessible.role: Accessible.Dialog
    Accessible.name: route.title

    Keys.onEscapePressed: (event) => { event.accepted = true; modalLayer.route.dismiss() }
    Keys.onShortcutOverride: (event) => event.accepted = event.key === Qt.Key_Escape
    // Arrows step through the rows and buttons of the modal in reading order
    // (left and right swap in a right-to-left layout), never out of it, and
    // stop at either end: focus stays on the last row.
    Keys.onPressed: (event) => {
        let forward
        switch (event.key) {
        case Qt.Key_Down: forward = true; break
        case Qt.Key_Up: forward = false; break
        case Qt.Key_Right: forward = !L10n.rightToLeft; break
        case Qt.Key_Left: forward = L10n.rightToLeft; break
        default: return
        }
        if (!focusTrap) return
        const next = focusTrap.stepInScope(modalLayer.Window.activeFocusItem, forward)
        if (next) next.forceActiveFocus(Qt.TabFocusReason)
        event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: modalLayer.route.barrierTint
        opacity: modalLayer.progress
    }

    // The barrier takes every pointer event so nothing below reacts.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: modalLayer.route.barrierTapped()
        onWheel: (wheel) => wheel.accepted = true
        Accessible.role: Accessible.Button
        Accessible.name: modalLayer.route.barrierLabel
        Accessible.onPressAction: modalLayer.route.barrierTapped()
    }

    Loader {
        id: body
        anchors.fill: parent
        focus: true
        sourceComponent: modalLayer.route.kind === KitEnums.ModalKind.dialog ? dialogBody
                       : modalLayer.route.kind === KitEnums.ModalKind.popupMenu ? menuBody
                       : sheetBody
    }

    Component {
        id: sheetBody
        AppSheetLayer { route: modalLayer.route }
    }
    Component {
        id: dialogBody
        AppDialogLayer { route: modalLayer.route }
    }
    Component {
        id: menuBody
        AppPopupMenuLayer { route: modalLayer.route }
    }
}
