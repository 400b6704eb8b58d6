import QtQuick
import Velnoria
import Velnoria.Core

// The circled down-arrow of the detail pages. A press first records where
// the fly-to-downloads animation starts, then runs the action; without an
// action the button is disabled and records nothing. A long press (or the
// context-menu key) runs the long-press action, which the pages use to ask
// for the download method even when a default is set.
AppIconButton {
    id: button

    property var pressAction: null
    property var longPressAction: null

    icon: "arrowDownCircle"
    enabled: typeof pressAction === "function"
    longPressEnabled: typeof longPressAction === "function"
    showTooltip: true

    onPressed: {
        DownloadBulb.captureOrigin(button)
        button.pressAction()
    }
    onLongPressed: button.longPressAction()
}
