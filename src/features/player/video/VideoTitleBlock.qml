import QtQuick
import Velnoria
import Velnoria.Core

// The title and the year/genre or season/episode line under the top bar.
Item {
    id: block
    objectName: "video-title-block"

    property string line1: ""
    property string line2: ""

    // Grows with its lines (the text scale of a television, a script that
    // stands taller than its size), never shorter than the chrome's metric.
    height: Math.max((17 * 1.25 + 13 * 1.25) * Theme.textScale + 2 + 6, lines.implicitHeight + 6)

    Column {
        id: lines
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 2
        KitText {
            objectName: "video-title-line1"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: block.line1
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 17
            font.weight: Font.DemiBold
            // One line 1.25 times its size high, whatever the font's own
            // line spacing (Persian's is far taller).
            height: lineHeight
            lineHeightMode: Text.FixedHeight
            lineHeight: 1.25 * font.pixelSize
            color: "white"
            // A hard 1-pixel edge, not a soft shadow: Qt 6.4 text cannot blur one, and an effect layer over video costs a pass.
            style: Text.Raised
            styleColor: "#B3000000"
            Accessible.role: Accessible.Heading
        }
        KitText {
            objectName: "video-title-line2"
            visible: block.line2 !== ""
            width: parent.width
            // Set, as for the title: a year and a genre from the catalogue
            // would otherwise align by their own script, away from the title.
            horizontalAlignment: Text.AlignLeft
            text: block.line2
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            // One line 1.25 times its size high, whatever the font's own
            // line spacing (Persian's is far taller).
            height: lineHeight
            lineHeightMode: Text.FixedHeight
            lineHeight: 1.25 * font.pixelSize
            color: Qt.rgba(1, 1, 1, 0.7)
            // The same hard edge as the title's, for the same reason.
            style: Text.Raised
            styleColor: "#B3000000"
        }
    }
}
