import QtQuick
import Velnoria
import Velnoria.Core

// A row that can carry the check mark of the chosen value.
SheetListTile {
    id: check

    property bool selected: false

    Accessible.checkable: true
    Accessible.checked: selected
    trailing: selected ? mark : null

    Component {
        id: mark
        KitIcon {
            objectName: "picker-check"
            name: "check"
            size: ChromeRules.metrics.checkSize
            color: Theme.primary
        }
    }
}
