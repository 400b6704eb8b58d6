import QtQuick
import Velnoria
import Velnoria.Core

// Confirming the deletion of the account: the word DELETE for a Google
// account, else the password. The sheet closes with true once deleted; the
// typed password goes with the sheet.
Column {
    id: sheet

    property AppModalRoute modalRoute: null
    readonly property DeleteAccountController controller: DeleteAccountController {
        onDeleted: if (sheet.modalRoute && !sheet.modalRoute.done) sheet.modalRoute.pop(true)
    }

    function submit() { sheet.controller.submitFields(wordField.text, passwordField.text) }

    spacing: 14
    palette.windowText: AppModalTokens.text
    Component.onDestruction: passwordField.text = ""

    KitText {
        width: parent.width
        text: L10n.settingsDeleteWarning
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
    KitText {
        width: parent.width
        visible: sheet.controller.wordMode
        text: L10n.settingsDeleteTypeHint
        wrapMode: Text.Wrap
        opacity: 0.8
        horizontalAlignment: Text.AlignLeft
    }
    SideTextField {
        id: wordField
        objectName: "delete-account-word"
        visible: sheet.controller.wordMode
        focus: sheet.controller.wordMode
        placeholder: "DELETE"
        onAccepted: sheet.submit()
    }
    SideTextField {
        id: passwordField
        objectName: "delete-account-password"
        visible: !sheet.controller.wordMode
        focus: !sheet.controller.wordMode
        password: true
        placeholder: L10n.settingsPassword
        onAccepted: sheet.submit()
    }
    AppTextButton {
        objectName: "delete-account-switch-mode"
        visible: sheet.controller.canSwitchMode
        enabled: !sheet.controller.busy
        label: sheet.controller.switchModeLabel
        onPressed: sheet.controller.switchMode()
    }
    AnnouncedErrorText {
        width: parent.width
        visible: sheet.controller.errorText !== ""
        text: sheet.controller.errorText
    }
    Row {
        anchors.right: parent.right
        spacing: 12
        AppButton {
            objectName: "delete-account-cancel"
            label: L10n.settingsCancel
            style: KitEnums.AppButtonStyle.secondary
            enabled: !sheet.controller.busy
            onPressed: sheet.modalRoute.pop(false)
        }
        AppButton {
            objectName: "delete-account-confirm"
            label: L10n.settingsDeleteAccount
            style: KitEnums.AppButtonStyle.destructive
            loading: sheet.controller.busy
            onPressed: sheet.submit()
        }
    }
}
