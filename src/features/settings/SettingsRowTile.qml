import QtQuick
import Velnoria
import Velnoria.Core

// The list tile the settings rows share: icon, label, subtitle and a trailing
// slot, one focus stop that takes taps and the activate keys.
MediaFocusable {
    id: tile

    property string icon: ""
    property string label: ""
    property string subtitle: ""
    property bool destructive: false
    property bool chevron: false
    property Component trailing: null
    property real contentOpacity: 1

    width: parent ? parent.width : 0
    implicitHeight: Math.max(56, texts.implicitHeight + 20)
    height: implicitHeight
    radius: 0
    // Inside the row: the section's card clips to its edges, and a frame
    // drawn outside the row would be cut down to a line.
    frameInset: -FocusKit.metrics.frameBorder
    frameRadius: 16 - FocusKit.metrics.frameBorder
    semanticLabel: subtitle !== "" ? label + ", " + subtitle : label

    readonly property color contentColor: destructive ? Theme.error : Theme.textColor

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 16
        opacity: tile.contentOpacity

        KitIcon {
            id: leading
            anchors.verticalCenter: parent.verticalCenter
            name: tile.icon
            size: 22
            color: tile.contentColor
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - leading.width - parent.spacing
                   - (trail.item ? trail.width + parent.spacing : 0) - (chev.visible ? chev.width + parent.spacing : 0)
            KitText {
                width: parent.width
                text: tile.label
                color: tile.contentColor
                textFormat: Text.PlainText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            // Whole, however many lines it takes: a description cut short
            // would hide what a switch covers, and nothing here opens it.
            KitText {
                objectName: "settings-row-subtitle"
                width: parent.width
                visible: tile.subtitle !== ""
                text: tile.subtitle
                textFormat: Text.PlainText
                opacity: 0.64
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
        }
        Loader {
            id: trail
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: tile.trailing
        }
        DirectionalChevron {
            id: chev
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.chevron
            size: 18
        }
    }
}
