import QtQuick
import Velnoria
import Velnoria.Core

// One item of a section, known to it by `itemKey`. A plain item only names its
// child, which owns its focus (a card, a button); otherwise the item itself is
// the focus stop: it draws the focus frame and runs `activated` on Enter,
// Space or Select, also when the key repeats.
SectionItemMarker {
    id: item

    property bool plain: true
    property string semanticLabel: ""
    property real frameRadius: FocusKit.metrics.itemFrameRadius
    default property alias content: holder.data

    signal activated()

    readonly property bool highlight: !plain && activeFocus && InputModality.isKeyDriven

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    activeFocusOnTab: !plain
    Accessible.role: plain ? Accessible.NoRole : Accessible.Button
    Accessible.name: plain ? "" : semanticLabel
    Accessible.ignored: plain
    Accessible.onPressAction: if (!item.plain) item.activated()

    Keys.onPressed: (event) => {
        if (!item.plain && DpadKeys.isActivateKey(event.key)) {
            event.accepted = true
            item.activated()
        }
    }

    // Only an item that is its own focus stop shows the frame; the plain
    // cells of a rail of cards build none.
    Loader {
        anchors.fill: parent
        active: !item.plain
        sourceComponent: FocusFrameOverlay {
            shown: item.highlight
            radius: item.frameRadius
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
