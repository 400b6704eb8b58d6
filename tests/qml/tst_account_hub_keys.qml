import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The account hub and the sidebar's account card inside the shell, by keys,
// in English and Persian: the guest view and the card's two guest forms lead
// to sign-in; signed in, the card's two forms open the hub and mark
// "Profile", the hub's header card leads to the account edit, and signing
// out asks first, stays on a cancel and goes home on a yes.
Item {
    id: scene
    width: 1280
    height: 900

    LoginPageModel { id: signer }
    AccountHubModel { id: hub }

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        AppShell {
            id: shell
            anchors.fill: parent
            focus: true
            pages: ({ "auth": hubPage })
        }
    }
    Component { id: hubPage; ProfileScreen {} }
    ModalHost { anchors.fill: parent }

    TestCase {
        name: "AccountHubKeys"
        when: windowShown

        function find(name) { return findChild(scene, name) }
        function shown(name) {
            tryVerify(() => find(name) !== null && find(name).visible, 5000, name + " shows")
            return find(name)
        }
        function press(item) {
            item.forceActiveFocus()
            verify(item.activeFocus)
            keyClick(Qt.Key_Return)
        }
        function signIn() {
            signer.setEmail("hub@example.com")
            signer.setPassword("secret-pass")
            signer.submit()
            tryCompare(AuthController, "signedIn", true, 5000)
        }
        function signOutNow() {
            if (!AuthController.signedIn) return
            hub.signOut(false)
            tryCompare(AuthController, "signedIn", false, 5000)
        }

        function init() {
            testHistory.reset()
            Navigation.go("/library")
            testHistory.attachAppRouter()
        }
        function cleanup() {
            while (ModalController.dismissTop()) {}
            signOutNow()
            testLanguage.set("en")
            scene.width = 1280
            testHistory.reset()
            Navigation.go("/")
        }

        // Guest: the hub's two buttons side by side, Tab from Sign In to
        // Create Account, Enter opens the registration.
        function guestHub(language, texts) {
            testLanguage.set(language)
            Navigation.go("/auth")
            const signInButton = shown("hub-sign-in")
            const create = shown("hub-create-account")
            compare(signInButton.label, texts.signIn)
            compare(create.label, texts.create)
            compare(create.y, signInButton.y)
            // The benefit rows lead with icons in the information colour.
            verify(!Qt.colorEqual(shown("hub-benefit-sync").glyphColor, Theme.textColor))
            verify(!Qt.colorEqual(shown("hub-benefit-devices").glyphColor, Theme.textColor))
            signInButton.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(create.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(Router, "path", "/register")
        }
        function test_guestHub() { guestHub("en", { signIn: "Sign In", create: "Create Account" }) }
        function test_guestHubInPersian() { guestHub("fa", { signIn: "ورود", create: "ساخت حساب کاربری" }) }

        // Guest card: the two buttons in the wide sidebar, the one icon link
        // in the narrow one; both sign in and come back to the library.
        function guestCard(language, texts) {
            testLanguage.set(language)
            const login = shown("account-card-login")
            compare(login.label, texts.logIn)
            compare(shown("account-card-register").label, texts.register)
            compare(find("account-card-login-compact"), null)
            press(login)
            tryCompare(Router, "path", "/login")
            verify(Router.location.indexOf("from=") > 0)
            Navigation.go("/library")
            scene.width = 900
            const compact = shown("account-card-login-compact")
            tryVerify(() => find("account-card-login") === null, 3000, "the wide buttons are gone")
            compare(compact.label, texts.logIn)
            press(compact)
            tryCompare(Router, "path", "/login")
        }
        function test_guestCard() { guestCard("en", { logIn: "Log in", register: "Register" }) }
        function test_guestCardInPersian() { guestCard("fa", { logIn: "ورود", register: "ثبت‌نام" }) }

        // Signed in: the card opens the hub and "Profile" is selected there;
        // narrow, the avatar does the same; signing out while narrow brings
        // the sign-in link back at once.
        function signedInCard(language) {
            testLanguage.set(language)
            signIn()
            const open = shown("account-card-open")
            const profile = shown("account-card-profile")
            verify(!profile.selected)
            press(open)
            tryCompare(Router, "path", "/auth")
            verify(profile.selected)
            // Already on the hub: nothing moves.
            const entries = testHistory.entryCount()
            press(profile)
            compare(Router.path, "/auth")
            compare(testHistory.entryCount(), entries)
            Navigation.go("/library")
            scene.width = 900
            const avatar = shown("account-card-avatar")
            tryVerify(() => find("account-card-signed-in") === null, 3000, "the wide card is gone")
            press(avatar)
            tryCompare(Router, "path", "/auth")
            signOutNow()
            shown("account-card-login-compact")
            tryVerify(() => find("account-card-avatar") === null, 3000, "the avatar is gone")
        }
        function test_signedInCard() { signedInCard("en") }
        function test_signedInCardInPersian() { signedInCard("fa") }

        // Signed in hub: the header card shows its edit button; Sign out asks with the focus on
        // Cancel, so Escape and Return at once keep the session and the page; a confirmed
        // sign-out goes home.
        function signedInHub(language, texts) {
            testLanguage.set(language)
            signIn()
            Navigation.go("/auth")
            shown("hub-switch-profile")
            const edit = shown("account-edit-action")
            compare(edit.label, texts.edit)
            const signOut = shown("hub-sign-out")
            press(signOut)
            tryCompare(ModalController, "count", 1)
            const confirm = shown("logout-confirm")
            compare(confirm.label, texts.confirm)
            tryVerify(() => find("logout-cancel") !== null && find("logout-cancel").activeFocus)
            keyClick(Qt.Key_Escape)
            tryCompare(ModalController, "count", 0)
            verify(AuthController.signedIn)
            compare(Router.path, "/auth")
            press(shown("hub-sign-out"))
            tryCompare(ModalController, "count", 1)
            tryVerify(() => find("logout-cancel") !== null && find("logout-cancel").activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(ModalController, "count", 0)
            verify(AuthController.signedIn)
            press(shown("hub-sign-out"))
            tryCompare(ModalController, "count", 1)
            tryVerify(() => find("logout-cancel") !== null && find("logout-cancel").activeFocus)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            tryVerify(() => find("logout-confirm") !== null && find("logout-confirm").activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(AuthController, "signedIn", false, 5000)
            tryCompare(Router, "location", "/")
        }
        function test_signedInHub() { signedInHub("en", { edit: "Edit profile", confirm: "Sign Out" }) }
        function test_signedInHubInPersian() { signedInHub("fa", { edit: "ویرایش پروفایل", confirm: "خروج از حساب" }) }
    }
}
