import QtQuick
import Velnoria
import Velnoria.Core

// A grouped section of rows in a sheet: one rounded card, a hairline between
// consecutive visible rows.
Rectangle {
    id: group

    default property alias rows: column.data
    // A page's group draws its hairlines in the page's text colour.
    property color hairline: AppModalTokens.divider

    implicitHeight: column.implicitHeight
    radius: ChromeRules.metrics.groupRadius
    color: AppModalTokens.divider
    clip: true

    Column {
        id: column
        width: parent.width
    }
    Repeater {
        model: Math.max(0, column.children.length - 1)
        delegate: Rectangle {
            required property int index
            readonly property Item below: column.children[index + 1]
            visible: below !== undefined && below.visible && below.y > 0
            y: below ? below.y : 0
            width: group.width
            height: 1
            color: group.hairline
        }
    }
}
