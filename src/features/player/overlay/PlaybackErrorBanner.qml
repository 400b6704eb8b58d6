import QtQuick
import Velnoria
import Velnoria.Core

// The playback error with Retry and Dismiss. Retry runs through the player
// model, which keeps the banner usable when the retry fails.
NoticeFrame {
    id: banner
    objectName: "playback-error-banner"

    property string message: ""
    property bool retrying: false
    signal retry()
    signal dismiss()

    icon: "error"
    text: message

    AppRetryButton {
        objectName: "playback-error-retry"
        semanticLabel: L10n.playerOverlayRetryPlayback
        size: KitEnums.AppButtonSize.small
        loading: banner.retrying
        width: Math.max(96, implicitWidth)
        onPressed: if (!banner.retrying) banner.retry()
    }
    PlayerIconButton {
        objectName: "playback-error-dismiss"
        icon: "close"
        label: L10n.playerOverlayDismissError
        onPressed: banner.dismiss()
    }
}
