import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

Item {
    id: scene
    width: 800
    height: 600

    property var log: []

    Item {
        id: page
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        AppButton { id: pageButton; x: 20; y: 20; label: "Page" }
        AppButton { id: pageButton2; x: 200; y: 20; label: "Other" }

        AppPopupMenu {
            id: menu
            x: 100
            y: 540
            menuWidth: 240
            items: [
                { label: "Newest", onSelected: function () { scene.log.push("newest") } },
                { label: "Oldest", selected: true, onSelected: function () { scene.log.push("oldest") } },
                { label: "Unavailable" }
            ]
            onClosed: scene.log.push("closed")
            AppButton { id: menuAnchor; label: "Sort"; onPressed: menu.open() }
        }
    }

    ModalHost { id: host }

    Component {
        id: sheetContent
        Column {
            property var modalRoute
            AppButton { objectName: "inSheet"; label: "Inside" }
            AppButton { label: "Also inside" }
        }
    }

    function focused() { return scene.Window.activeFocusItem }
    function inside(item, container) {
        for (let p = item; p; p = p.parent) if (p === container) return true
        return false
    }
    function openDialog(dismissible) {
        return ModalController.showAppDialog({
            title: "Delete?",
            message: "It cannot be undone.",
            barrierDismissible: dismissible === true,
            actions: [
                { label: "Cancel", onPressed: function (d) { d.pop() } },
                { label: "Delete", destructive: true, onPressed: function (d) { d.pop("deleted") } }
            ]
        })
    }

    TestCase {
        name: "KitModals"
        when: windowShown

        function init() {
            scene.log = []
            Router.go("/")
        }
        function cleanup() {
            while (ModalController.top) ModalController.dismissTop()
            tryCompare(ModalController, "count", 0)
            testLanguage.set("en")
            scene.width = 800
            menu.x = 100
            Router.go("/")
        }

        function test_sheetClosesWhenTheLocationChanges() {
            const sheet = ModalController.showAppSheet(sheetContent, { title: "Options" })
            tryCompare(sheet, "value", 1)
            // Only the query changes: it stays.
            Router.go("/?tab=2")
            wait(0)
            verify(!sheet.done)
            Router.go("/library")
            tryVerify(() => ModalController.count === 0)
        }

        function test_escapeClosesOnlyTheTopModal() {
            const sheet = ModalController.showAppSheet(sheetContent, {})
            const dialog = scene.openDialog(false)
            tryCompare(dialog, "value", 1)
            keyClick(Qt.Key_Escape)
            verify(dialog.done)
            verify(!sheet.done)
            verify(sheet.isTop)
            tryCompare(ModalController, "count", 1)
            keyClick(Qt.Key_Escape)
            verify(sheet.done)
            tryCompare(ModalController, "count", 0)
        }

        function test_tabCannotLeaveAnOpenDialog() {
            pageButton.forceActiveFocus()
            const dialog = scene.openDialog(false)
            tryCompare(dialog, "value", 1)
            const card = findChild(host, "app-dialog")
            verify(card)
            verify(scene.inside(scene.focused(), card))
            const seen = {}
            for (let i = 0; i < 6; ++i) {
                keyClick(Qt.Key_Tab)
                verify(scene.inside(scene.focused(), card), "Tab left the dialog")
                seen[scene.focused().label] = true
            }
            verify(seen["Cancel"] && seen["Delete"])
            for (let i = 0; i < 3; ++i) {
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                verify(scene.inside(scene.focused(), card), "Shift+Tab left the dialog")
            }
            verify(!pageButton.activeFocus && !pageButton2.activeFocus)
            // Activating the focused action closes the dialog with its value.
            while (scene.focused().label !== "Delete") keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            compare(dialog.result, "deleted")
            // Focus goes back to where it was before the dialog.
            tryVerify(() => pageButton.activeFocus)
        }

        function test_tabStaysInTheTopOfTwoModals() {
            ModalController.showAppSheet(sheetContent, {})
            const dialog = scene.openDialog(false)
            tryCompare(dialog, "value", 1)
            const card = findChild(host, "app-dialog")
            for (let i = 0; i < 4; ++i) {
                keyClick(Qt.Key_Tab)
                verify(scene.inside(scene.focused(), card))
            }
        }

        function test_dialogBarrier() {
            const dialog = scene.openDialog(false)
            tryCompare(dialog, "value", 1)
            mouseClick(host, 5, 5)
            verify(!dialog.done)
            keyClick(Qt.Key_Escape)
            verify(dialog.done)
            tryCompare(ModalController, "count", 0)
            const dismissible = scene.openDialog(true)
            tryCompare(dismissible, "value", 1)
            mouseClick(host, 5, 5)
            verify(dismissible.done)
        }

        function test_sheetFloatsOrDocksByWidth() {
            const sheet = ModalController.showAppSheet(sheetContent, { title: "Options" })
            tryCompare(sheet, "value", 1)
            const body = findChild(host, "app-sheet")
            compare(body.width, 560)
            compare(body.x, 120)
            compare(body.y + body.height, 600 - 16)
            scene.width = 599
            compare(body.width, 599)
            compare(body.x, 0)
            compare(body.y + body.height, 600)
            compare(sheet.enterMs, AppModalTokens.enterMs)
            compare(sheet.exitMs, AppModalTokens.exitMs)
        }

        function test_sheetTapInsideStaysOpen() {
            const sheet = ModalController.showAppSheet(sheetContent, {})
            tryCompare(sheet, "value", 1)
            const body = findChild(host, "app-sheet")
            mouseClick(body, body.width / 2, 10)
            verify(!sheet.done)
            mouseClick(host, 5, 5)
            verify(sheet.done)
        }

        function test_dragDownClosesTheSheet() {
            const sheet = ModalController.showAppSheet(sheetContent, {})
            tryCompare(sheet, "value", 1)
            const body = findChild(host, "app-sheet")
            mouseDrag(body, body.width / 2, 10, 0, body.height * 0.8)
            tryVerify(() => ModalController.count === 0)
        }

        function test_actionSheetFocusAndOrder() {
            let route = null
            route = ModalController.showAppActionSheet({
                cancelLabel: "Cancel",
                actions: [
                    { label: "Share", onSelected: function () { scene.log.push(route.done ? "after" : "before") } },
                    { label: "Remove", destructive: true, onSelected: function () { scene.log.push("remove") } }
                ]
            })
            tryCompare(route, "value", 1)
            compare(scene.focused().label, "Share")
            keyClick(Qt.Key_Return)
            compare(scene.log.join(), "after")
            verify(route.done)
            tryCompare(ModalController, "count", 0)

            const second = ModalController.showAppActionSheet({
                cancelLabel: "Cancel",
                actions: [{ label: "Remove", onSelected: function () { scene.log.push("remove") } }]
            })
            tryCompare(second, "value", 1)
            const cancel = findChild(host, "app-action-sheet-cancel")
            verify(cancel.bold && cancel.centered)
            mouseClick(cancel)
            verify(second.done)
            compare(scene.log.join(), "after")
        }

        function test_popupMenuNearTheBottomOpensAbove() {
            mouseClick(menuAnchor)
            tryVerify(() => menu.isOpen)
            tryCompare(menu.route, "value", 1)
            const surface = findChild(host, "app-popup-menu")
            compare(surface.y + surface.height, 540 - 6)
            compare(surface.x, 100)
            compare(surface.width, 240)
            // The selected item has the focus.
            compare(scene.focused().label, "Oldest")
            // Arrows step through the enabled rows only, and stop at either
            // end: Oldest is the last enabled row, Newest the first.
            keyClick(Qt.Key_Down)
            compare(scene.focused().label, "Oldest")
            keyClick(Qt.Key_Up)
            compare(scene.focused().label, "Newest")
            keyClick(Qt.Key_Up)
            compare(scene.focused().label, "Newest")
            keyClick(Qt.Key_Return)
            tryCompare(scene, "log", ["closed", "newest"])
            verify(!menu.isOpen)
        }

        function test_popupMenuChoiceRunsAfterClosing() {
            menu.open()
            tryCompare(menu.route, "value", 1)
            const surface = findChild(host, "app-popup-menu")
            mouseClick(surface, 40, 6 + 24)
            tryCompare(scene, "log", ["closed", "newest"])
        }

        function test_popupMenuTapOutsideClosesWithoutAction() {
            menu.open()
            tryCompare(menu.route, "value", 1)
            mouseClick(host, 700, 100)
            tryCompare(scene, "log", ["closed"])
            verify(!menu.isOpen)
            // Opening twice does nothing while it is open.
            menu.open()
            const first = menu.route
            menu.open()
            compare(menu.route, first)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !menu.isOpen)
        }

        function test_popupMenuMirrorsAndClamps() {
            testLanguage.set("fa")
            menu.open()
            tryCompare(menu.route, "value", 1)
            let surface = findChild(host, "app-popup-menu")
            compare(surface.x + surface.width, 100 + menuAnchor.width)
            keyClick(Qt.Key_Escape)
            tryCompare(ModalController, "count", 0)
            testLanguage.set("en")
            menu.x = 0
            menu.open()
            tryCompare(menu.route, "value", 1)
            surface = findChild(host, "app-popup-menu")
            compare(surface.x, 8)
        }
    }
}
