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
    ModalHost { anchors.fill: parent }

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
        }

        function test_english() {
            arrowsSkipThePushRow()
            enterOpensThemeAndKeysChooseLight()
            aboutLeadsToReleases()
        }
        function test_persian() {
            testLanguage.set("fa")
            arrowsSkipThePushRow()
            enterOpensThemeAndKeysChooseLight()
            aboutLeadsToReleases()
        }
    }
}
