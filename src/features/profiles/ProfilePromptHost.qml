import QtQuick
import Velnoria
import Velnoria.Core

// Answers the questions of the profile flows with the kit's sheets and
// dialogs: the exit PIN, a new PIN, a confirmation and the play method.
// Placed once beside the modal host.
Item {
    Component { id: verifySheet; ProfilePinVerifyContent {} }
    Component { id: setupSheet; ProfilePinSetupContent {} }

    Connections {
        target: ProfilePrompts
        function onVerifyRequested(id, title, message, lockMs) {
            ModalController.showAppSheet(verifySheet, { title: title, properties: { message: message, lockMs: lockMs } })
                .then(function (result) { ProfilePrompts.answer(id, result === true) })
        }
        function onSetupRequested(id) {
            ModalController.showAppSheet(setupSheet, { title: L10n.profilePinSetTitle })
                .then(function (result) { ProfilePrompts.answer(id, result === true) })
        }
        function onConfirmRequested(id, title, message, confirmLabel, destructive) {
            ModalController.showAppDialog({
                title: title,
                message: message,
                actions: [
                    { label: L10n.profileCancel, onPressed: function (route) { route.pop(false) } },
                    { label: confirmLabel, destructive: destructive, isPrimary: !destructive,
                      onPressed: function (route) { route.pop(true) } }
                ]
            }).then(function (result) { ProfilePrompts.answer(id, result === true) })
        }
        function onPlayMethodRequested(id) {
            MethodChoiceSheet.show(MethodChoices.playMethodOptions(), L10n.choiceRememberMyChoice, L10n.choicePlayWith)
                .then(function (result) { ProfilePrompts.answer(id, result === undefined ? null : result) })
        }
    }
}
