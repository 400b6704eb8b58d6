import QtQuick
import QtQuick.Layouts
import Velnoria
import Velnoria.Core

// A glass row: an optional leading part, a title over an optional subtitle,
// an optional trailing part. One focus stop; Enter, Space or a tap activate.
MediaFocusable {
    id: tile

    property string title: ""
    property string subtitle: ""
    property Component leading: null
    property Component trailing: null
    property real horizontalPadding: 16
    property real verticalPadding: 12

    radius: 14
    implicitHeight: Math.max(56, content.implicitHeight + 2 * verticalPadding)
    semanticLabel: subtitle !== "" ? title + (L10n.rightToLeft ? "، " : ", ") + subtitle : title

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: Qt.rgba(1, 1, 1, 0.05)
    }
    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: tile.horizontalPadding
        anchors.rightMargin: tile.horizontalPadding
        spacing: 12
        Loader {
            active: tile.leading !== null
            visible: active
            sourceComponent: tile.leading
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            KitText {
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            KitText {
                Layout.fillWidth: true
                visible: tile.subtitle !== ""
                text: tile.subtitle
                textFormat: Text.PlainText
                font.pixelSize: KitMetrics.typography.bodySmall
                opacity: 0.54
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
        }
        Loader {
            active: tile.trailing !== null
            visible: active
            sourceComponent: tile.trailing
        }
    }
}
