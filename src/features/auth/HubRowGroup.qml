import QtQuick
import Velnoria
import Velnoria.Core

// A grouped section of the account hub: one rounded card of its rows with a
// hairline between them. Nothing is clipped, so a row's focus frame shows
// whole.
SheetGroup {
    width: parent ? parent.width : 0
    radius: 12
    clip: false
    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
    hairline: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.10)
}
