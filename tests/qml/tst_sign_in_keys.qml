import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The sign-in page by keys, in English and Persian: Tab goes from the e-mail
// to the password to "Forgot password", Enter in the e-mail moves on, Enter
// in the password submits (empty fields show their errors), and Persian
// mirrors the page.
Item {
    id: scene
    width: 700
    height: 1000

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        Loader {
            id: loader
            anchors.fill: parent
            active: false
            sourceComponent: LoginScreen {}
        }
    }

    TestCase {
        name: "SignInKeys"
        when: windowShown

        function cleanup() {
            loader.active = false
            testLanguage.set("en")
        }
        function child(name) {
            const item = findChild(loader.item, name)
            verify(item, name)
            return item
        }

        function test_keysWalkAndSubmit_data() {
            return [{ tag: "en", lang: "en", emailError: "Enter your email.", passwordError: "Enter your password." },
                    { tag: "fa", lang: "fa", emailError: "ایمیل خود را وارد کنید.",
                      passwordError: "رمز عبور خود را وارد کنید." }]
        }
        function test_keysWalkAndSubmit(data) {
            if (AuthController.signedIn) skip("a session is open")
            testLanguage.set(data.lang)
            loader.active = true
            const email = child("login-email")
            const password = child("login-password")
            tryVerify(function () { return email.activeFocus }, 2000)
            keyClick(Qt.Key_Tab)
            verify(password.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(!password.activeFocus && !email.activeFocus)
            email.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(password.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(child("login-email-error"), "text", data.emailError, 2000)
            compare(child("login-password-error").text, data.passwordError)
            verify(child("login-email-error").visible)
        }

        function test_persianMirrorsThePage() {
            loader.active = true
            const close = child("auth-close")
            const englishX = close.mapToItem(scene, 0, 0).x
            verify(englishX < scene.width / 2)
            loader.active = false
            testLanguage.set("fa")
            loader.active = true
            const mirrored = child("auth-close").mapToItem(scene, 0, 0).x
            verify(mirrored > scene.width / 2)
            compare(child("login-email").placeholderText !== "", true)
        }
    }
}
