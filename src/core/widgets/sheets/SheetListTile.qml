import QtQuick
import Velnoria
import Velnoria.Core

// One row of a sheet: optional leading glyph, title and optional subtitle,
// optional trailing element; focusable, pressable and one accessible button.
MediaFocusable {
    id: tile

    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property bool destructive: false
    property Component trailing: null

    readonly property var m: ChromeRules.metrics
    readonly property color contentColor: destructive ? AppModalTokens.error : AppModalTokens.text

    implicitHeight: Math.max(texts.implicitHeight, leading.visible ? m.tileIconSize : 0,
                             trailingItem.item ? trailingItem.item.implicitHeight : 0) + 2 * m.tilePaddingV
    radius: 0
    // Inside the row: a sheet's groups and lists clip to their cards, and a
    // frame outside the row would be cut away.
    frameInset: -FocusKit.metrics.frameBorder
    frameRadius: ChromeRules.metrics.groupRadius - FocusKit.metrics.frameBorder
    semanticLabel: subtitle !== "" ? title + ", " + subtitle : title

    Row {
        anchors.fill: parent
        anchors.leftMargin: tile.m.tilePaddingH
        anchors.rightMargin: tile.m.tilePaddingH
        spacing: tile.m.tileIconGap

        KitIcon {
            id: leading
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.icon !== ""
            name: tile.icon
            size: tile.m.tileIconSize
            color: tile.contentColor
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (leading.visible ? leading.width + parent.spacing : 0)
                   - (trailingItem.item ? trailingItem.width + parent.spacing : 0)
            KitText {
                width: parent.width
                text: tile.title
                color: tile.contentColor
                font.pixelSize: KitMetrics.typography.bodyLarge
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            KitText {
                width: parent.width
                visible: tile.subtitle !== ""
                text: tile.subtitle
                color: AppModalTokens.secondaryText
                font.pixelSize: KitMetrics.typography.bodySmall
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
        }
        Loader {
            id: trailingItem
            anchors.verticalCenter: parent.verticalCenter
            active: tile.trailing !== null
            sourceComponent: tile.trailing
        }
    }
}
