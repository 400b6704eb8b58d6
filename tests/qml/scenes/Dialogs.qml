import QtQuick
import Velnoria
import Velnoria.Core

// A dialog with a destructive action (no action is prominent then) over a
// page.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    ScenePage {
        anchors.fill: parent
    }

    ModalHost {}

    Timer {
        interval: 50
        running: true
        onTriggered: ModalController.showAppDialog({
            title: L10n.kitSampleDeleteTitle,
            message: L10n.kitSampleDeleteMessage,
            actions: [
                { label: L10n.kitSampleCancel, onPressed: function (dialog) { dialog.pop() } },
                { label: L10n.kitButtonDelete, destructive: true, onPressed: function (dialog) { dialog.pop(true) } }
            ]
        })
    }
}
