import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The settings page by real keys, in both languages: arrows walk the rows
// and pass over the dimmed push row, Enter on Theme opens its sheet, a value
// is chosen by keys, Escape leaves a sheet without a change, and About leads
// to the releases page.
Item {
    id: scene
    width: 900
    height: 2600

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        Loader {
            id: loader
            anchors.fill: parent
            active: false
            sourceComponent: SettingsScreen {}
        }
    }
    Loader {
        id: releases
        anchors.fill: parent
        active: false
        sourceComponent: ReleasesScreen {}
    }
    ModalHost { anchors.fill: parent }
    Component { id: deleteSheet; DeleteAccountSheet {} }

    TestCase {
        name: "SettingsKeys"
        when: windowShown

        function init() {
            Router.go("/settings")
            loader.active = true
            tryVerify(() => loader.item !== null)
            waitForRendering(loader.item)
        }
        function cleanup() {
            while (ModalController.count > 0) { ModalController.dismissTop(); wait(400) }
            loader.active = false
            testThemeMode.set(1)
            testLanguage.set("en")
        }
        function row(id) { return findChild(loader.item, id) }
        function focused() { return scene.Window.activeFocusItem }
        function walkDownFrom(id, count) {
            row(id).forceActiveFocus()
            const seen = [id]
            for (let i = 0; i < count; ++i) {
                keyClick(Qt.Key_Down)
                seen.push(focused() ? focused().objectName : "")
            }
            return seen
        }

        function arrowsSkipThePushRow() {
            const seen = walkDownFrom("privacy-share-analytics", 3)
            compare(seen[1], "privacy-parental-pin")
            verify(seen.indexOf("notifications-push") < 0, seen.join(","))
            compare(seen[2], "account-privacy-policy")
            compare(walkDownFrom("appearance-theme", 2).slice(1), ["appearance-language", "playback-streaming-quality"])
        }

        function enterOpensThemeAndKeysChooseLight() {
            testThemeMode.set(1)
            row("appearance-theme").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(ModalController, "count", 1)
            tryVerify(() => focused() && focused().objectName === "picker-option-1", 2000)
            keyClick(Qt.Key_Up)
            compare(focused().objectName, "picker-option-0")
            keyClick(Qt.Key_Return)
            tryCompare(ModalController, "count", 0, 2000)
            compare(SettingsService.themeMode, SettingsEnums.AppThemeMode.light)

            // Escape closes the sheet and changes nothing.
            row("appearance-theme").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(ModalController, "count", 1)
            keyClick(Qt.Key_Escape)
            tryCompare(ModalController, "count", 0, 2000)
            compare(SettingsService.themeMode, SettingsEnums.AppThemeMode.light)
        }

        function aboutLeadsToReleases() {
            row("misc-about").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => Router.path === "/releases")
            compare(Router.inAppQueryValue("from"), "/settings")
            // Back on the releases page: nothing behind it, so "from".
            loader.active = false
            releases.active = true
            tryVerify(() => releases.item !== null)
            releases.item.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            tryVerify(() => Router.path === "/settings")
            releases.active = false
            loader.active = true
            tryVerify(() => loader.item !== null)
            waitForRendering(loader.item)
        }

        function isInside(item, ancestor) {
            for (let p = item; p; p = p.parent) if (p === ancestor) return true
            return false
        }
        // Tab walks the deletion sheet and stays in it; Enter on an empty
        // password asks for it without a request.
        function tabThroughTheDeletionSheet() {
            const route = ModalController.showAppSheet(deleteSheet, { title: L10n.settingsDeleteAccount })
            tryCompare(ModalController, "count", 1)
            let sheet = null
            tryVerify(() => { sheet = findChild(scene, "delete-account-password"); return sheet !== null && focused() !== null })
            const field = findChild(scene, "delete-account-password-input")
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(scene, "delete-account-password").parent.controller.errorText === "" + L10n.authErrorPasswordRequired)
            const body = findChild(scene, "delete-account-password").parent
            const seen = []
            for (let i = 0; i < 6; ++i) {
                keyClick(Qt.Key_Tab)
                verify(isInside(focused(), body), "focus left the sheet: " + focused())
                seen.push(focused().objectName)
            }
            verify(seen.indexOf("delete-account-switch-mode") >= 0, seen.join(","))
            verify(seen.indexOf("delete-account-cancel") >= 0, seen.join(","))
            verify(seen.indexOf("delete-account-confirm") >= 0, seen.join(","))
            verify(seen.indexOf("delete-account-password-input") >= 0, seen.join(","))
            route.pop(false)
            tryCompare(ModalController, "count", 0, 2000)
        }

        function test_english() {
            arrowsSkipThePushRow()
            enterOpensThemeAndKeysChooseLight()
            aboutLeadsToReleases()
            tabThroughTheDeletionSheet()
        }
        function test_persian() {
            testLanguage.set("fa")
            arrowsSkipThePushRow()
            enterOpensThemeAndKeysChooseLight()
            aboutLeadsToReleases()
            tabThroughTheDeletionSheet()
        }
    }
}
