import QtQuick
import Velnoria
import Velnoria.Core

// A setting with a list of values: the current value as subtitle and a
// chevron; with a reason, the reason instead, dimmed, without a tap and out
// of keyboard focus.
SettingsRowTile {
    id: row

    property string value: ""
    property string reason: ""
    signal tap()

    subtitle: reason !== "" ? reason : value
    chevron: reason === ""
    enabled: reason === ""
    opacity: reason === "" ? 1 : 0.5
    onTapped: if (reason === "") row.tap()
}
