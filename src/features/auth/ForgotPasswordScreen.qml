import QtQuick
import Velnoria
import Velnoria.Core

// "/forgot-password": ask for the account e-mail, then say a link is on its way.
AuthScaffold {
    id: page

    readonly property ForgotPasswordPageModel model: ForgotPasswordPageModel {
        from: Router.queryValue("from")
        onToastRequested: (text, kind) => ChromeToasts.show(text, kind)
    }
    readonly property bool sent: model.sentTo !== ""
    heading: sent ? L10n.authCheckEmail : L10n.authResetTitle
    // The window keeps naming the task, not the step of it.
    title: L10n.authResetTitle
    badgeIcon: sent ? "mail" : "lock"
    subtitle: sent ? "" : L10n.authResetSubtitle
    onClose: function () { page.model.close() }
    // The field takes the keys; once the link is sent the field is gone,
    // and "Back to sign in" takes them so Return goes on from there.
    // Back on the page, its field and view are as they were left.
    Component.onCompleted: {
        email.text = model.email
        if (sent) primary.forceActiveFocus()
        else email.forceActiveFocus()
    }
    onSentChanged: if (sent) primary.forceActiveFocus()

    ObscuredGlassTextField {
        id: email
        objectName: "forgot-email"
        visible: !page.sent
        width: parent.width
        glyph: "mail"
        placeholderText: L10n.authEmailPlaceholder
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onTextEdited: page.model.setEmail(text)
        onAccepted: page.model.submit()
    }
    AnnouncedErrorText { width: parent.width; visible: text !== "" && !page.sent; text: page.model.emailError }
    KitText {
        objectName: "forgot-sent-to"
        visible: page.sent
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        // The address reads left to right in both languages.
        text: "\u2066" + page.model.sentTo + "\u2069"
        font.pixelSize: KitMetrics.typography.titleMedium
        font.weight: Font.DemiBold
    }
    KitText {
        visible: page.sent
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        opacity: 0.6
        text: L10n.authResetOnItsWay
    }
    AnnouncedErrorText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        visible: text !== ""
        text: AuthController.errorKey !== "" ? AuthTexts.errorText(AuthController.errorKey) : ""
    }
    AppButton {
        id: primary
        objectName: "forgot-submit"
        width: parent.width
        size: KitEnums.AppButtonSize.large
        style: KitEnums.AppButtonStyle.primary
        loading: !page.sent && AuthController.busy
        label: page.sent ? L10n.authBackToSignIn : L10n.authSendResetLink
        onPressed: page.sent ? page.model.goAuthRoute("/login") : page.model.submit()
    }
    AppTextButton {
        objectName: page.sent ? "forgot-resend" : "forgot-back"
        anchors.horizontalCenter: parent.horizontalCenter
        loading: page.sent && page.model.resending
        label: page.sent ? L10n.authResend : L10n.authBackToSignIn
        onPressed: page.sent ? page.model.resend() : page.model.goAuthRoute("/login")
    }
}
