import QtQuick
import Velnoria
import Velnoria.Core

// The close (×) icon button, labelled "Close" unless told otherwise.
AppIconButton {
    property string closeLabel: ""
    icon: "close"
    label: closeLabel !== "" ? closeLabel : L10n.kitButtonClose
    size: KitEnums.AppButtonSize.regular
}
