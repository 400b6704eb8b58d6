import QtQuick
import Velnoria
import Velnoria.Core

// One first-run page: an icon in a tinted circle, a title and a body.
Flickable {
    id: page

    property string icon: ""
    property string title: ""
    property string body: ""

    contentHeight: Math.max(height, column.height + 48)
    clip: true

    Column {
        id: column
        width: Math.min(page.width - 64, 480)
        x: (page.width - width) / 2
        y: Math.max(24, (page.height - height) / 2)
        spacing: 0

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 112
            height: 112
            radius: 56
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
            KitIcon {
                anchors.centerIn: parent
                name: page.icon
                size: 56
                color: Theme.accent
            }
        }
        Item { width: 1; height: 32 }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: page.title
            font.pixelSize: 24
            font.weight: Font.ExtraBold
        }
        Item { width: 1; height: 14 }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: page.body
            font.pixelSize: 16
            lineHeightMode: Text.FixedHeight
            lineHeight: 1.4 * font.pixelSize
            opacity: 0.72
        }
    }
}
