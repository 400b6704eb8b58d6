import QtQuick
import Velnoria
import Velnoria.Core

// The downloads page over a given controller, for bench_downloads_page.
Item {
    id: root
    required property DownloadsController ctl
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    Rectangle { anchors.fill: parent; color: Theme.background }

    DownloadsScreen {
        id: page
        anchors.fill: parent
        inShell: false
        ctl: root.ctl
    }

    function focusFirstRow() {
        const list = findList(page)
        if (!list) return false
        list.forceActiveFocus()
        list.currentIndex = 0
        return list.activeFocus
    }
    function findList(item) {
        if (item.objectName === "downloads-list") return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findList(item.children[i])
            if (found) return found
        }
        return null
    }
}
