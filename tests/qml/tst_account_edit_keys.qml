import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The account edit page by keys, in English and Persian: Tab walks the
// picture, its button and the four fields in order, the digit fields refuse
// letters and a fourth code digit, Enter in the number saves only once
// something changed, the picture sheet hands back the chosen picture, and
// the mobile row reads left to right in Persian too.
Item {
    id: scene
    width: 700
    height: 1100

    LoginPageModel { id: signer }
    AccountHubModel { id: hub }

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        Loader {
            id: loader
            anchors.fill: parent
            active: false
            sourceComponent: AccountEditScreen {}
        }
    }
    ModalHost { anchors.fill: parent }

    TestCase {
        name: "AccountEditKeys"
        when: windowShown

        function init() {
            if (!AuthController.signedIn) {
                signer.setEmail("keys@example.com")
                signer.setPassword("secret-pass")
                signer.submit()
                tryCompare(AuthController, "signedIn", true, 5000)
            }
        }
        // The other scenes start as a guest.
        function cleanupTestCase() {
            hub.signOut(false)
            tryCompare(AuthController, "signedIn", false, 5000)
        }
        function cleanup() {
            loader.active = false
            testLanguage.set("en")
        }
        function open() {
            loader.active = true
            tryCompare(loader.item.model, "status", "ready", 5000)
            return loader.item
        }
        function child(name) {
            const item = findChild(loader.item, name)
            verify(item, name)
            return item
        }
        function typeText(text) {
            for (let i = 0; i < text.length; ++i) keyClick(text[i])
        }

        function test_tabWalksTheFormInOrder_data() {
            return [{ tag: "en", lang: "en" }, { tag: "fa", lang: "fa" }]
        }
        function test_tabWalksTheFormInOrder(data) {
            testLanguage.set(data.lang)
            open()
            const order = ["account-edit-avatar", "account-change-avatar-action", "account-name", "account-username",
                           "account-mobile-country", "account-mobile-number"]
            child(order[0]).forceActiveFocus()
            for (let i = 1; i < order.length; ++i) {
                keyClick(Qt.Key_Tab)
                verify(child(order[i]).activeFocus, order[i])
            }
            // Enter moves down the fields.
            child("account-name").forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(child("account-username").activeFocus)
            keyClick(Qt.Key_Return)
            verify(child("account-mobile-country").activeFocus)
            keyClick(Qt.Key_Return)
            verify(child("account-mobile-number").activeFocus)
        }

        function test_digitFieldsRefuseLettersAndExtraDigits() {
            open()
            const code = child("account-mobile-country")
            code.forceActiveFocus()
            code.selectAll()
            keyClick(Qt.Key_Backspace)
            typeText("4a9")
            compare(code.text, "49")
            typeText("17")
            compare(code.text, "491")
            code.selectAll()
            code.remove(0, code.length)
            code.insert(0, "\u0669\u0668")
            compare(code.text, "\u0669\u0668")
            const number = child("account-mobile-number")
            number.forceActiveFocus()
            typeText("x12")
            compare(number.text, "12")
        }

        function test_enterInTheNumberSavesOnlyAChange_data() {
            return [{ tag: "en", lang: "en", toast: "Profile updated" },
                    { tag: "fa", lang: "fa", toast: "پروفایل به\u200Cروز شد" }]
        }
        function test_enterInTheNumberSavesOnlyAChange(data) {
            testLanguage.set(data.lang)
            const page = open()
            ChromeToasts.clear()
            child("account-mobile-number").forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(!page.model.saving)
            compare(ChromeToasts.lastText, "")
            verify(!child("account-save").enabled)
            child("account-name").forceActiveFocus()
            typeText("x")
            verify(page.model.canSave)
            verify(child("account-save").enabled)
            child("account-mobile-number").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(ChromeToasts, "lastText", data.toast, 5000)
        }

        function test_refusedSaveShowsMessagesAndKeepsTheForm() {
            const page = open()
            const user = child("account-username")
            user.forceActiveFocus()
            user.selectAll()
            typeText("taken")
            child("account-mobile-number").forceActiveFocus()
            typeText("123456789012345")
            keyClick(Qt.Key_Return)
            tryCompare(child("account-mobile-message"), "text", "Enter 6 to 14 digits.", 5000)
            compare(child("account-mobile-message").color, Theme.error)
            const number = child("account-mobile-number")
            number.selectAll()
            typeText("9121234567")
            keyClick(Qt.Key_Return)
            tryCompare(child("account-username-message"), "text", "That username is taken.", 5000)
            compare(user.text, "taken")
            compare(number.text, "9121234567")
        }

        function test_pictureSheetHandsBackTheChoice() {
            const page = open()
            child("account-edit-avatar").forceActiveFocus()
            keyClick(Qt.Key_Return)
            let tile = null
            tryVerify(function () { tile = findChild(scene, "avatar-option-demo-neon-2"); return tile !== null && tile.visible }, 5000)
            tile.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(page.model, "previewSource", "picked", 5000)
            compare(page.model.currentAvatarId, "demo-neon-2")
            verify(page.model.canSave)
        }

        function test_persianKeepsTheMobileRowLeftToRight() {
            testLanguage.set("fa")
            open()
            const code = child("account-mobile-country")
            const number = child("account-mobile-number")
            verify(code.mapToItem(scene, 0, 0).x < number.mapToItem(scene, 0, 0).x)
            const name = child("account-name")
            compare(name.placeholderText, "نام")
            compare(loader.item.title, "ویرایش پروفایل")
        }
    }
}
