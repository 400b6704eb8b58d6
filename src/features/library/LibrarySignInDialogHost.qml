import QtQuick
import Velnoria
import Velnoria.Core

// Shows the sign-in dialog a save asks for while its page is up, and gives
// the choice back.
Item {
    Connections {
        target: LibrarySignInPrompt
        function onRequested(title, message) {
            ModalController.showAppDialog({
                title: title,
                message: message,
                barrierDismissible: true,
                actions: [
                    { label: L10n.librarySignInCancel, onPressed: function (dialog) { dialog.pop(false) } },
                    { label: L10n.librarySignInAction, isPrimary: true, onPressed: function (dialog) { dialog.pop(true) } }
                ]
            }).then(function (signIn) { LibrarySignInPrompt.answer(signIn === true) })
        }
    }
}
