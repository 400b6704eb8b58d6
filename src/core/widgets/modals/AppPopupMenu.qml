import QtQuick
import Velnoria
import Velnoria.Core

// Wraps an anchor (usually a button) and opens a small menu of choices next
// to it. The anchor calls `open()`. The menu closes on a choice, a tap
// outside, Escape or a change of location; `closed()` is signalled first and
// the chosen item's `onSelected` runs after it.
//
// items: [{label, onSelected, icon, selected, key}]; an item without
// onSelected is shown disabled.
Item {
    id: popup

    property var items: []
    property real menuWidth: 240
    // The row focused when the menu opens; -1 lets the menu choose.
    property int initialFocusIndex: -1
    default property alias anchor: holder.data

    signal closed()

    property AppModalRoute route: null
    readonly property bool isOpen: route !== null

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    function open() {
        if (popup.route !== null || width <= 0 || height <= 0 || !popup.visible) return
        const origin = popup.mapToItem(null, 0, 0)
        const options = { items: popup.items, width: popup.menuWidth, rightToLeft: popup.LayoutMirroring.enabled }
        if (popup.initialFocusIndex >= 0) options.initialFocusIndex = popup.initialFocusIndex
        const opened = ModalController.showAppPopupMenu(Qt.rect(origin.x, origin.y, width, height), options)
        popup.route = opened
        const chosenFrom = popup.items
        opened.then(function (index) {
            popup.route = null
            popup.closed()
            const item = index !== undefined && index !== null ? chosenFrom[index] : undefined
            if (item && typeof item.onSelected === "function") item.onSelected()
        })
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
