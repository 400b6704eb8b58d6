import QtQuick
import Velnoria
import Velnoria.Core

// The current video decodes too slowly here: a lower quality, or a hand-off
// to an outside player, when either is on offer.
NoticeFrame {
    id: banner
    objectName: "decode-struggle-banner"

    property bool canTryLower: false
    property bool canOpen: false
    property bool opening: false
    signal tryLower()
    signal open()
    signal dismiss()

    icon: "info"
    text: L10n.playerOverlayStruggleText
    maximumLineCount: 3

    PlayerIconButton {
        icon: "close"
        label: L10n.playerOverlayDismiss
        onPressed: banner.dismiss()
    }
    extra: Flow {
        visible: banner.canTryLower || banner.canOpen
        width: parent ? parent.width : 0
        // Aligned to the end edge: the first child stands at that edge, so the
        // second, "Try a lower quality", comes first in reading order.
        layoutDirection: Qt.RightToLeft
        spacing: 8
        AppButton {
            visible: banner.canOpen
            label: L10n.playerOverlayOpenInAnotherPlayer
            size: KitEnums.AppButtonSize.small
            style: KitEnums.AppButtonStyle.primary
            loading: banner.opening
            width: Math.max(160, implicitWidth)
            onPressed: if (!banner.opening) banner.open()
        }
        AppButton {
            visible: banner.canTryLower
            label: L10n.playerOverlayTryLowerQuality
            size: KitEnums.AppButtonSize.small
            style: KitEnums.AppButtonStyle.secondary
            width: Math.max(160, implicitWidth)
            onPressed: banner.tryLower()
        }
    }
}
