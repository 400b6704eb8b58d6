import QtQuick
import Velnoria
import Velnoria.Core

// A list row of the hub: icon, text and a trailing part (a chevron unless told).
MediaFocusable {
    id: row

    property string glyph: ""
    property color glyphColor: palette.windowText
    property string text: ""
    property Component trailing: chevron
    property color textColor: palette.windowText
    property real textSize: KitMetrics.typography.bodyLarge
    // Inside a grouped section the group draws the card.
    property bool grouped: false

    height: 52
    radius: 12
    semanticLabel: text

    Rectangle {
        visible: !row.grouped
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
    }
    Row {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12
        KitIcon {
            visible: row.glyph !== ""
            name: row.glyph
            color: row.glyphColor
            size: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (row.glyph !== "" ? 34 : 0) - trailingLoader.width - 12
            elide: Text.ElideRight
            text: row.text
            color: row.textColor
            font.pixelSize: row.textSize
        }
        Loader {
            id: trailingLoader
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: row.trailing
        }
    }
    Component { id: chevron; DirectionalChevron {} }
}
