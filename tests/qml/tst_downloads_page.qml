import QtQuick
import QtTest
import Velnoria
import Velnoria.Core
import VelnoriaTest

// The downloads page driven by keys alone: a group folds on Enter, a row's
// More sheet cancels the download, Escape closes the remove confirmation,
// back without "from" or history leads to the settings; the same mirrored
// in Persian.
Item {
    id: scene
    width: 900
    height: 1400

    Item {
        id: holder
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
    }

    ModalHost { id: host; anchors.fill: parent }

    Component {
        id: rigComponent
        DownloadsSceneRig { wifi: 1 }
    }
    Component {
        id: pageComponent
        DownloadsScreen { anchors.fill: parent; inShell: false }
    }
    Component {
        id: shortPageComponent
        DownloadsScreen { width: 900; height: 420; inShell: false }
    }

    function focused() { return scene.Window.activeFocusItem }
    function within(item, name) {
        for (let p = item; p; p = p.parent) if (p.objectName === name) return true
        return false
    }

    TestCase {
        name: "DownloadsPage"
        when: windowShown

        property var rig: null
        property var page: null

        function init() {
            testHistory.reset()
            Router.go("/downloads")
            rig = createTemporaryObject(rigComponent, scene)
            rig.populate()
            page = createTemporaryObject(pageComponent, holder, { ctl: rig.controller })
            waitForRendering(page)
        }
        function cleanup() {
            // The page goes before the rig that owns its controller.
            page.destroy()
            page = null
            wait(0)
            while (ModalController.top) ModalController.dismissTop()
            tryCompare(ModalController, "count", 0)
            testLanguage.set("en")
        }

        // Tab until the focus lies inside the named item.
        function tabInto(name) {
            for (let i = 0; i < 80 && !scene.within(scene.focused(), name); ++i) keyClick(Qt.Key_Tab)
            verify(scene.within(scene.focused(), name), "focus never reached " + name)
        }

        function test_enterFoldsAGroup() {
            verify(findChild(page, "download-row-ep2"))
            tabInto("download-group-series-sr1")
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(page, "download-row-ep2") === null)
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(page, "download-row-ep2") !== null)
        }

        function test_moreSheetCancels() {
            tabInto("download-more-p1")
            keyClick(Qt.Key_Return)
            tryVerify(() => ModalController.count === 1)
            for (let i = 0; i < 6 && scene.focused().label !== "Cancel download"; ++i) keyClick(Qt.Key_Down)
            compare(scene.focused().label, "Cancel download")
            keyClick(Qt.Key_Return)
            tryVerify(() => rig.canceled().indexOf("p1") >= 0)
        }

        function test_escapeClosesTheRemoveConfirmation() {
            tabInto("download-delete-m4")
            keyClick(Qt.Key_Return)
            tryVerify(() => ModalController.count === 1)
            keyClick(Qt.Key_Escape)
            tryCompare(ModalController, "count", 0)
            wait(50)
            compare(rig.deleted().length, 0)
        }

        function test_backWithoutFromGoesToSettings() {
            testHistory.attachAppRouter()
            tabInto("download-group-series-sr1")
            keyClick(Qt.Key_Escape)
            tryCompare(Router, "location", "/settings")
        }

        // Left and opened again, the list is where it was; pulled down past
        // its top, it reads the offline items again.
        function test_keepsItsPlaceAndPulls() {
            page.destroy()
            wait(0)
            page = createTemporaryObject(shortPageComponent, holder, { ctl: rig.controller })
            let list = findChild(page, "downloads-list")
            tryVerify(() => list.contentHeight > list.height + 200, 3000, "the list must scroll")
            waitForRendering(page)
            // Scrolled the way a person does it, by dragging.
            mousePress(list, list.width / 2, 300)
            for (let d = 1; d <= 8; ++d) mouseMove(list, list.width / 2, 300 - d * 20, 16)
            // Held still before letting go: no fling carries it on.
            mouseRelease(list, list.width / 2, 140, Qt.LeftButton, Qt.NoModifier, 200)
            tryVerify(() => !list.moving, 3000)
            const kept = list.contentY - list.originY
            verify(kept > 50, "scrolled by " + kept)
            page.destroy()
            wait(0)
            page = createTemporaryObject(shortPageComponent, holder, { ctl: rig.controller })
            list = findChild(page, "downloads-list")
            waitForRendering(page)
            tryVerify(() => Math.abs(list.contentY - list.originY - kept) < 1, 3000,
                      "kept place, not " + (list.contentY - list.originY))

            list.contentY = list.originY
            const pull = findChild(page, "downloads-refresh")
            verify(pull !== null, "no pull-to-refresh")
            pullSpy.target = pull
            pullSpy.clear()
            mousePress(list, list.width / 2, 20)
            for (let d = 1; d <= 12; ++d) mouseMove(list, list.width / 2, 20 + d * 20, 16)
            mouseRelease(list, list.width / 2, 260, Qt.LeftButton, Qt.NoModifier, 16)
            compare(pullSpy.count, 1)
        }
        SignalSpy { id: pullSpy; signalName: "refresh" }

        function test_persianMirrors() {
            testLanguage.set("fa")
            const row = findChild(page, "download-row-ep2")
            verify(row)
            tryVerify(() => findChild(page, "download-pause-ep2") !== null)
            const play = findChild(page, "download-pause-ep2")
            // Mirrored, the actions sit at the start of the row.
            tryVerify(() => play.mapToItem(row, 0, 0).x < row.width / 2)
            tabInto("download-group-series-sr1")
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(page, "download-row-ep2") === null)
        }
    }
}
