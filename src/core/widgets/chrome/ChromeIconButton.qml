import QtQuick
import QtQuick.Controls.Basic
import Velnoria
import Velnoria.Core

// A plain icon button of regular size with a chrome glyph: the tap target of
// the kit, the label as tooltip and screen-reader name, the selected state.
PlainTappable {
    id: button

    property string icon: ""
    property string label: ""
    property color color: palette.windowText
    property bool selected: false
    property bool mirrored: LayoutMirroring.enabled
    // A glass disc behind the glyph instead of the bare glyph.
    property bool glass: false
    readonly property var metrics: Theme.buttonMetrics(KitEnums.AppButtonSize.regular)

    implicitWidth: Math.max(metrics.iconButtonDiameter, Theme.minTapTarget)
    implicitHeight: implicitWidth
    radius: width / 2
    Accessible.ignored: false
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: selected
    Accessible.checked: selected
    Accessible.onPressAction: button.tapped()

    ToolTip.visible: label !== "" && hover.hovered && InputModality.pointerMoved
    ToolTip.delay: Theme.tooltipDelayMs
    ToolTip.text: label

    HoverHandler { id: hover }

    Rectangle {
        visible: button.glass
        anchors.centerIn: parent
        width: button.metrics.iconButtonDiameter
        height: width
        radius: width / 2
        color: Theme.glassColor
        border.width: 1
        border.color: Qt.rgba(button.color.r, button.color.g, button.color.b, 0.14)
    }

    KitIcon {
        anchors.centerIn: parent
        name: button.icon
        size: button.metrics.iconButtonIconSize
        color: button.color
        mirrored: button.mirrored
    }
}
