import QtQuick
import Velnoria
import Velnoria.Core

// A boolean setting: the switch shows the value; flipping it or activating
// the row calls `changed` with the new value. With a reason, the reason
// replaces the description and nothing reacts: the switch is drawn off and
// dimmed, as the setting cannot be in force here whatever is stored.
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
    Accessible.checked: checked && reason === ""
    onTapped: if (reason === "") row.toggled(!row.checked)
    trailing: Component {
        ChoiceSwitch {
            objectName: "settings-switch"
            checked: row.checked && row.reason === ""
            enabled: row.reason === ""
            opacity: row.reason === "" ? 1 : 0.5
            onToggled: if (row.reason === "") row.toggled(!row.checked)
        }
    }
}
