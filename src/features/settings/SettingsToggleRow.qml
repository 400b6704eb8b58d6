import QtQuick
import Velnoria
import Velnoria.Core

// A boolean setting: the switch shows the value; flipping it or activating
// the row calls `changed` with the new value. With a reason, the reason
// replaces the description, the switch is dimmed and nothing reacts.
SettingsRowTile {
    id: row

    property bool checked: false
    property string description: ""
    property string reason: ""
    signal toggled(bool value)

    subtitle: reason !== "" ? reason : description
    enabled: reason === ""
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    onTapped: if (reason === "") row.toggled(!row.checked)
    trailing: Component {
        ChoiceSwitch {
            checked: row.checked
            opacity: row.reason === "" ? 1 : 0.5
            onToggled: if (row.reason === "") row.toggled(!row.checked)
        }
    }
}
