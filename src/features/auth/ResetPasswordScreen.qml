import QtQuick
import Velnoria
import Velnoria.Core

// "/reset-password": the new password twice for the link's token; without a
// token the link is incomplete; after a reset, the way to sign in.
AuthScaffold {
    id: page

    readonly property ResetPasswordPageModel model: ResetPasswordPageModel { from: Router.queryValue("from") }
    readonly property string view: model.view
    heading: view === "done" ? L10n.authPasswordUpdatedTitle : L10n.authSetNewTitle
    badgeIcon: view === "done" ? "check" : "lock"
    badgeColor: view === "done" ? "#43A047" : "transparent"
    subtitle: view === "done" ? L10n.authSignInWithNew
            : view === "missingToken" ? L10n.authLinkIncomplete : L10n.authSetNewSubtitle
    title: view === "form" ? L10n.authSetNewTitle : L10n.authSetNewTitle
    onClose: function () { page.model.close() }
    // The first control of the view shown takes the keys: the e-mail field
    // of the form, else the one button ("Send Reset Link", or "Sign In"
    // once the password is set).
    function placeFocus() {
        if (view === "form") email.forceActiveFocus()
        else primary.forceActiveFocus()
    }
    Component.onCompleted: placeFocus()
    onViewChanged: placeFocus()

    Column {
        width: parent.width
        spacing: 1.5
        visible: page.view === "form"
        ObscuredGlassTextField {
            id: email
            objectName: "reset-email"
            width: parent.width
            glyph: "mail"
            bottomRadius: 4
            text: page.model.initialEmail
            placeholderText: L10n.authEmailPlaceholder
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onTextEdited: page.model.setEmail(text)
            onAccepted: password.forceActiveFocus()
        }
        ObscuredGlassTextField {
            id: password
            objectName: "reset-password"
            width: parent.width
            obscurable: true
            glyph: "lock"
            topRadius: 4
            bottomRadius: 4
            placeholderText: L10n.authNewPasswordPlaceholder
            onTextEdited: page.model.setPassword(text)
            onAccepted: confirmation.forceActiveFocus()
        }
        ObscuredGlassTextField {
            id: confirmation
            objectName: "reset-confirmation"
            width: parent.width
            obscurable: true
            glyph: "lock"
            topRadius: 4
            placeholderText: L10n.authConfirmNewPlaceholder
            onTextEdited: page.model.setConfirmation(text)
            onAccepted: page.model.submit()
        }
    }
    Row {
        visible: page.view === "form"
        anchors.left: parent.left
        spacing: 6
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "checkCircleFilled"
            size: 16
            color: hint.color
        }
        KitText {
            id: hint
            objectName: "reset-password-hint"
            Accessible.checkable: true
            Accessible.checked: page.model.passwordLongEnough
            text: L10n.texts.authPasswordHint(L10n.rightToLeft ? "۸" : "8")
            color: page.model.passwordLongEnough ? "#43A047" : Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.5)
            font.pixelSize: KitMetrics.typography.bodySmall
        }
    }
    AnnouncedErrorText { width: parent.width; visible: text !== "" && page.view === "form"; text: page.model.emailError }
    AnnouncedErrorText { width: parent.width; visible: text !== "" && page.view === "form"; text: page.model.passwordError }
    AnnouncedErrorText { width: parent.width; visible: text !== "" && page.view === "form"; text: page.model.mismatch }
    AnnouncedErrorText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        visible: text !== "" && page.view === "form"
        text: AuthController.errorKey !== "" ? AuthTexts.errorText(AuthController.errorKey) : ""
    }
    AppButton {
        id: primary
        objectName: "reset-primary"
        width: parent.width
        size: KitEnums.AppButtonSize.large
        style: KitEnums.AppButtonStyle.primary
        loading: page.view === "form" && AuthController.busy
        label: page.view === "form" ? L10n.authSetPassword
             : page.view === "done" ? L10n.authSignInTitle : L10n.authSendResetLink
        onPressed: page.view === "form" ? page.model.submit()
                 : page.model.goAuthRoute(page.view === "done" ? "/login" : "/forgot-password")
    }
    AppTextButton {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: page.view !== "done"
        label: L10n.authBackToSignIn
        onPressed: page.model.goAuthRoute("/login")
    }
}
