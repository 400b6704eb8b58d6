import QtQuick
import Velnoria
import Velnoria.Core

// One item of a section, known to it by `itemKey`. A plain item only names its
// child, which owns its focus (a card, a button); otherwise the item itself is
// the focus stop: it draws the focus frame and runs `activated` on Enter,
// Space or Select pressed alone, also when the key repeats.
SectionItemMarker {
    id: sectionItem

    property bool plain: true
    property string semanticLabel: ""
    property real frameRadius: FocusKit.metrics.itemFrameRadius
    // How far outside the item the frame is drawn; 0 draws it on the item's
    // edge, for rows of a list that clips (the row then holds its content
    // that much inside).
    property real frameInset: FocusKit.metrics.frameInset
    default property alias content: holder.data

    signal activated()

    readonly property bool highlight: !plain && activeFocus && InputModality.isKeyDriven

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    activeFocusOnTab: !plain
    Accessible.role: plain ? Accessible.NoRole : Accessible.Button
    Accessible.name: plain ? "" : semanticLabel
    Accessible.ignored: plain
    Accessible.onPressAction: if (!sectionItem.plain) sectionItem.activated()

    // A plain item never keeps the focus itself (a list that makes it its
    // current item gives it the focus): the child that owns it takes it,
    // where it shows.
    onActiveFocusChanged: {
        if (!activeFocus || !plain) return
        for (let i = 0; i < holder.children.length; ++i) {
            const child = holder.children[i]
            if (child.visible && child.enabled && child.activeFocusOnTab) {
                child.forceActiveFocus()
                return
            }
        }
    }

    // Game pad A is not among the keys: no key event for it reaches a Qt 6.4 application on Linux.
    Keys.onPressed: (event) => {
        if (!sectionItem.plain && DpadKeys.isActivation(event.key, event.modifiers)) {
            event.accepted = true
            sectionItem.activated()
        }
    }

    // Only an item that is its own focus stop shows the frame; the plain
    // cells of a rail of cards build none. (The root's id is not `item`: in
    // the Loader's component that name is the Loader's own `item`.)
    Loader {
        anchors.fill: parent
        active: !sectionItem.plain
        sourceComponent: FocusFrameOverlay {
            objectName: "focusFrame"
            inset: sectionItem.frameInset
            shown: sectionItem.highlight
            radius: sectionItem.frameRadius
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
