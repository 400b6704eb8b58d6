import QtQuick
import Velnoria
import Velnoria.Core

// "/login": e-mail and password over AuthController; Enter moves from the
// e-mail to the password and submits from there.
AuthScaffold {
    id: page

    readonly property LoginPageModel model: LoginPageModel {
        from: Router.queryValue("from")
        onToastRequested: (text, kind) => ChromeToasts.show(text, kind)
    }
    heading: L10n.authSignInTitle
    subtitle: L10n.authSignInSubtitle
    onClose: function () { page.model.close() }
    Component.onCompleted: {
        email.forceActiveFocus()
        Qt.callLater(() => page.model.firstFrame())
    }

    Column {
        width: parent.width
        spacing: 1.5
        ObscuredGlassTextField {
            id: email
            objectName: "login-email"
            width: parent.width
            glyph: "mail"
            bottomRadius: 4
            placeholderText: L10n.authEmailPlaceholder
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onTextEdited: page.model.setEmail(text)
            onAccepted: password.forceActiveFocus()
            KeyNavigation.tab: password
        }
        ObscuredGlassTextField {
            id: password
            objectName: "login-password"
            width: parent.width
            obscurable: true
            glyph: "lock"
            topRadius: 4
            placeholderText: L10n.authPasswordPlaceholder
            onTextEdited: page.model.setPassword(text)
            onAccepted: page.model.submit()
            KeyNavigation.tab: forgot
        }
    }
    AnnouncedErrorText { width: parent.width; objectName: "login-email-error"; visible: text !== ""; text: page.model.emailError }
    AnnouncedErrorText { width: parent.width; objectName: "login-password-error"; visible: text !== ""; text: page.model.passwordError }
    AppTextButton {
        id: forgot
        anchors.right: parent.right
        label: L10n.authForgotPassword
        onPressed: page.model.goAuthRoute("/forgot-password")
    }
    AnnouncedErrorText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        visible: text !== ""
        textFormat: Text.PlainText
        text: AuthController.serverMessage !== "" ? AuthController.serverMessage
              : (AuthController.errorKey !== "" ? AuthTexts.errorText(AuthController.errorKey) : "")
    }
    AppButton {
        objectName: "login-submit"
        width: parent.width
        size: KitEnums.AppButtonSize.large
        style: KitEnums.AppButtonStyle.primary
        loading: AuthController.busy
        label: L10n.authSignInTitle
        onPressed: page.model.submit()
    }
    SocialAuthButtons { width: parent.width; model: page.model }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        KitText { anchors.verticalCenter: parent.verticalCenter; text: L10n.authNewHere; opacity: 0.6 }
        AppTextButton {
            objectName: "login-create-account"
            label: L10n.authCreateAccountAction
            onPressed: page.model.goAuthRoute("/register")
        }
    }
}
