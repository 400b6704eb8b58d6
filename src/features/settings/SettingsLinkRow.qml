import QtQuick
import Velnoria
import Velnoria.Core

// A row that leads somewhere: a chevron and a tap only when it has an action;
// a destructive row draws its icon and label in the error colour.
SettingsRowTile {
    id: row

    property bool hasAction: true
    signal tap()

    chevron: hasAction
    onTapped: if (hasAction) row.tap()
}
