import QtQuick
import Velnoria
import Velnoria.Core

// A text-only button in the accent colour (or the caller's), one line cut
// with an ellipsis, never smaller than the tap target. `enabled: false`
// stands for a button without an action.
Item {
    id: button

    property string label: ""
    property string semanticLabel: ""
    property int size: KitEnums.AppButtonSize.regular
    // A text colour of the caller's (a colour or undefined).
    property var color: undefined
    property bool loading: false
    property real textScale: Theme.textScale

    signal pressed()

    readonly property bool active: enabled && !loading
    readonly property var metrics: Theme.buttonMetrics(size)
    readonly property color textColor: color !== undefined && color !== null ? color : Theme.accent
    readonly property bool focusHighlight: activeFocus && InputModality.isKeyDriven && enabled

    implicitWidth: Math.max(Theme.minTapTarget, text.implicitWidth + 2 * KitMetrics.button.textPaddingH)
    implicitHeight: Math.max(Theme.minTapTarget, text.implicitHeight + 2 * KitMetrics.button.textPaddingV)
    opacity: enabled ? 1 : Theme.disabledOpacity
    activeFocusOnTab: enabled

    Accessible.role: Accessible.Button
    Accessible.name: semanticLabel !== "" ? semanticLabel : label
    Accessible.description: loading ? L10n.kitButtonLoading : ""
    Accessible.onPressAction: if (button.active) button.pressed()

    Keys.onPressed: (event) => {
        if (DpadKeys.isActivation(event.key, event.modifiers)) {
            event.accepted = true
            if (!event.isAutoRepeat && button.active) button.pressed()
        }
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: button.active
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.pressed()
    }

    Rectangle {
        anchors.fill: parent
        radius: Math.min(height / 2, 12)
        color: Qt.rgba(button.textColor.r, button.textColor.g, button.textColor.b,
                       tap.pressed ? 0.16 : tap.containsMouse ? 0.08 : 0)
        border.width: button.focusHighlight ? Theme.focusRingWidth : 0
        border.color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.8)
    }

    LoadingSwap {
        anchors.fill: parent
        anchors.leftMargin: KitMetrics.button.textPaddingH
        anchors.rightMargin: KitMetrics.button.textPaddingH
        loading: button.loading
        spinnerRadius: button.metrics.spinnerRadius
        color: button.textColor

        KitText {
            id: text
            width: parent.width
            height: parent.height
            text: button.label
            color: button.textColor
            font.pixelSize: button.metrics.fontSize
            KitTextScale.factor: button.textScale
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}
