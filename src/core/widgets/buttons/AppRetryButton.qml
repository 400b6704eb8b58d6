import QtQuick
import Velnoria
import Velnoria.Core

// The secondary button with the refresh icon, "Retry" unless told otherwise.
AppButton {
    property string retryLabel: ""
    icon: "refresh"
    label: retryLabel !== "" ? retryLabel : L10n.kitButtonRetry
    style: KitEnums.AppButtonStyle.secondary
    implicitWidth: Theme.retryButtonWidth
    expand: false
}
