import QtQuick
import Velnoria
import Velnoria.Core

// A glass chip: a label with an optional leading icon and an optional delete
// mark. `pressable` and `deletable` say whether the chip has a tap and a
// delete action; a chip with only a delete action is enabled but its body
// does nothing and it is not announced as a button.
Item {
    id: chip

    property string label: ""
    property bool selected: false
    // Icon name drawn before the label.
    property string leading: ""
    property bool pressable: true
    property bool deletable: false
    property string deleteLabel: ""
    property string semanticLabel: ""
    property bool destructive: false

    signal pressed()
    signal deleteRequested()

    readonly property bool darkContext: KitMetrics.isDarkContext(palette.windowText)
    readonly property color contentColor: destructive ? KitMetrics.destructiveColor(darkContext) : palette.windowText
    readonly property bool focusHighlight: activeFocus && InputModality.isKeyDriven && enabled

    enabled: pressable || deletable
    implicitWidth: body.implicitWidth
    implicitHeight: body.implicitHeight
    opacity: enabled ? 1 : Theme.disabledOpacity
    activeFocusOnTab: enabled

    Accessible.role: pressable ? Accessible.Button : Accessible.StaticText
    Accessible.name: semanticLabel !== "" ? semanticLabel : label
    Accessible.checkable: selected
    Accessible.checked: selected
    Accessible.onPressAction: if (chip.pressable) chip.pressed()

    Keys.onPressed: (event) => {
        if (DpadKeys.isActivation(event.key, event.modifiers) && chip.pressable) {
            event.accepted = true
            if (!event.isAutoRepeat) chip.pressed()
        } else if ((event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace) && chip.deletable) {
            event.accepted = true
            chip.deleteRequested()
        }
    }

    MouseArea {
        id: tap
        anchors.centerIn: parent
        width: Math.max(parent.width, Theme.minTapTarget)
        height: Math.max(parent.height, Theme.minTapTarget)
        enabled: chip.pressable
        cursorShape: chip.pressable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: chip.pressed()
    }

    Rectangle {
        id: body
        readonly property real fit: KitMetrics.fitScale(implicitWidth, implicitHeight, chip.width, chip.height)
        anchors.centerIn: parent
        implicitWidth: row.implicitWidth + 2 * KitMetrics.chip.paddingH
        implicitHeight: row.implicitHeight + 2 * KitMetrics.chip.paddingV
        width: implicitWidth
        height: implicitHeight
        scale: fit * (tap.pressed && !Theme.reducedMotion ? KitMetrics.chip.pressScale : 1)
        Behavior on scale { NumberAnimation { duration: Theme.pressDimMs; easing.type: Easing.OutCubic } }
        radius: height / 2
        color: chip.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, KitMetrics.chip.selectedAlpha)
                             : Theme.glassColor
        border.width: chip.focusHighlight ? Theme.focusRingWidth : 1
        border.color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b,
                              chip.focusHighlight ? 0.8 : 0.14)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: KitMetrics.chip.gap

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.leading !== ""
                name: chip.leading
                size: KitMetrics.chip.leadingSize
                color: chip.contentColor
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                color: chip.contentColor
                font.pixelSize: KitMetrics.chip.fontSize
                font.weight: Font.Medium
            }
            KitIcon {
                id: deleteMark
                objectName: "chipDelete"
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.deletable
                name: "cancel"
                size: KitMetrics.chip.deleteSize
                color: chip.contentColor
                knockoutColor: Theme.background
                Accessible.role: Accessible.Button
                Accessible.name: chip.deleteLabel !== "" ? chip.deleteLabel : L10n.kitButtonDelete
                Accessible.ignored: false
                Accessible.onPressAction: chip.deleteRequested()

                MouseArea {
                    anchors.centerIn: parent
                    width: parent.width + 2 * KitMetrics.chip.gap
                    height: parent.height + 2 * KitMetrics.chip.gap
                    cursorShape: Qt.PointingHandCursor
                    onClicked: chip.deleteRequested()
                }
            }
        }
    }
}
