import QtQuick
import Velnoria
import Velnoria.Core

// "/register": name, e-mail, password and its confirmation over AuthController.
AuthScaffold {
    id: page

    readonly property RegisterPageModel model: RegisterPageModel { from: Router.queryValue("from") }
    heading: L10n.authRegisterTitle
    subtitle: L10n.authRegisterSubtitle
    onClose: function () { page.model.close() }
    Component.onCompleted: name.forceActiveFocus()

    Column {
        width: parent.width
        spacing: 1.5
        ObscuredGlassTextField {
            id: name
            objectName: "register-name"
            width: parent.width
            glyph: "person"
            bottomRadius: 4
            placeholderText: L10n.authNamePlaceholder
            onTextEdited: page.model.setName(text)
            onAccepted: email.forceActiveFocus()
            KeyNavigation.tab: email
        }
        ObscuredGlassTextField {
            id: email
            objectName: "register-email"
            width: parent.width
            glyph: "mail"
            topRadius: 4
            bottomRadius: 4
            placeholderText: L10n.authEmailPlaceholder
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onTextEdited: page.model.setEmail(text)
            onAccepted: password.forceActiveFocus()
            KeyNavigation.tab: password
        }
        ObscuredGlassTextField {
            id: password
            objectName: "register-password"
            width: parent.width
            obscurable: true
            glyph: "lock"
            topRadius: 4
            bottomRadius: 4
            placeholderText: L10n.authPasswordPlaceholder
            onTextEdited: page.model.setPassword(text)
            onAccepted: confirmation.forceActiveFocus()
            KeyNavigation.tab: confirmation
        }
        ObscuredGlassTextField {
            id: confirmation
            objectName: "register-confirmation"
            width: parent.width
            obscurable: true
            glyph: "lock"
            topRadius: 4
            placeholderText: L10n.authConfirmPlaceholder
            onTextEdited: page.model.setConfirmation(text)
            onAccepted: page.model.submit()
        }
    }
    Row {
        anchors.left: parent.left
        spacing: 6
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "checkCircleFilled"
            size: 16
            color: page.model.passwordLongEnough ? "#43A047" : Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.5)
        }
        KitText {
            objectName: "register-password-hint"
            text: L10n.texts.authPasswordHint(L10n.rightToLeft ? "۸" : "8")
            color: page.model.passwordLongEnough ? "#43A047" : Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.5)
            font.pixelSize: KitMetrics.typography.bodySmall
            Accessible.checkable: true
            Accessible.checked: page.model.passwordLongEnough
        }
    }
    AnnouncedErrorText { width: parent.width; visible: text !== ""; text: page.model.nameError }
    AnnouncedErrorText { width: parent.width; visible: text !== ""; text: page.model.emailError }
    AnnouncedErrorText { width: parent.width; visible: text !== ""; text: page.model.passwordError }
    AnnouncedErrorText { width: parent.width; objectName: "register-mismatch"; visible: text !== ""; text: page.model.mismatch }
    AnnouncedErrorText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        visible: text !== ""
        textFormat: Text.PlainText
        text: AuthController.serverMessage !== "" ? AuthController.serverMessage
              : (AuthController.errorKey !== "" ? AuthTexts.errorText(AuthController.errorKey) : "")
    }
    AppButton {
        objectName: "register-submit"
        width: parent.width
        size: KitEnums.AppButtonSize.large
        style: KitEnums.AppButtonStyle.primary
        loading: AuthController.busy
        label: L10n.authRegisterTitle
        onPressed: page.model.submit()
    }
    KitText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        opacity: 0.5
        text: L10n.authConsent
        font.pixelSize: KitMetrics.typography.bodySmall
    }
    SocialAuthButtons { width: parent.width; model: page.model }
    AppTextButton {
        objectName: "register-sign-in"
        anchors.horizontalCenter: parent.horizontalCenter
        label: L10n.authHaveAccount
        onPressed: page.model.goAuthRoute("/login")
    }
}
