import QtQuick
import Velnoria
import Velnoria.Core

// The artist's facts: each an icon and its value (two lines at most), read
// out as "label: value". `entries` holds {icon, label, value} in order.
Flow {
    id: row

    property var entries: []

    spacing: 18

    Repeater {
        model: row.entries
        Row {
            required property var modelData
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.label + ": " + modelData.value
            KitIcon {
                name: modelData.icon
                size: 16
                color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
                Accessible.ignored: true
            }
            KitText {
                width: Math.min(implicitWidth, Math.max(80, row.width - 22))
                horizontalAlignment: Text.AlignLeft
                text: modelData.value
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.textColor
                font.pixelSize: 14
                Accessible.ignored: true
            }
        }
    }
}
