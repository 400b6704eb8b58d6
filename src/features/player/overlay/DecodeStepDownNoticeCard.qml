import QtQuick
import Velnoria
import Velnoria.Core

// The player lowered the quality by itself to keep the video smooth.
NoticeFrame {
    id: card
    objectName: "decode-step-down-card"

    property string label: ""
    signal undo()
    signal dismiss()

    icon: "speed"
    text: L10n.texts.playerOverlayStepDownText(label)

    AppButton {
        label: L10n.playerOverlayUndo
        size: KitEnums.AppButtonSize.small
        style: KitEnums.AppButtonStyle.secondary
        width: Math.max(96, implicitWidth)
        onPressed: card.undo()
    }
    PlayerIconButton {
        icon: "close"
        label: L10n.playerOverlayDismiss
        onPressed: card.dismiss()
    }
}
