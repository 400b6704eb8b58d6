import QtQuick
import Velnoria
import Velnoria.Core

// The back button every detail hero carries; its chevron points against
// the reading direction.
AppIconButton {
    objectName: "hero-back"
    icon: "back"
    label: L10n.detailBack
    style: KitEnums.AppIconButtonStyle.glass
}
