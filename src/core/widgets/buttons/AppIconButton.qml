import QtQuick
import QtQuick.Controls.Basic
import Velnoria
import Velnoria.Core

// A circular icon button. The plain style is a bare icon in a square of the
// tap target (44, 48 on a television); glass and prominent are discs of the
// size's diameter whose taps are caught in the tap target around them.
// `enabled: false` stands for a button without an action.
Item {
    id: button

    property string icon: ""
    // Tooltip and screen-reader label.
    property string label: ""
    property int style: KitEnums.AppIconButtonStyle.plain
    property int size: KitEnums.AppButtonSize.regular
    property bool destructive: false
    property bool selected: false
    property bool loading: false
    property int badgeCount: 0
    // An icon colour of the caller's (a colour or undefined).
    property var color: undefined
    property bool showTooltip: true
    property bool iconMirrored: LayoutMirroring.enabled

    signal pressed()
    // A long press (or the context-menu key) when the caller offers one;
    // the press that started it then does not count as a tap.
    property bool longPressEnabled: false
    signal longPressed()

    readonly property bool active: enabled && !loading
    readonly property var metrics: Theme.buttonMetrics(size)
    readonly property bool plain: style === KitEnums.AppIconButtonStyle.plain
    readonly property bool darkContext: KitMetrics.isDarkContext(palette.windowText)
    readonly property color iconColor: KitMetrics.iconButtonColor(destructive, selected, style, color, Theme.accent,
                                                                  darkContext)
    readonly property real side: plain ? Math.max(metrics.iconButtonDiameter, Theme.minTapTarget)
                                       : metrics.iconButtonDiameter
    readonly property bool focusHighlight: activeFocus && InputModality.isKeyDriven && enabled

    implicitWidth: side
    implicitHeight: side
    opacity: enabled ? 1 : plain ? Theme.plainIconDisabledOpacity : Theme.disabledOpacity
    activeFocusOnTab: enabled

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: selected
    Accessible.checked: selected
    Accessible.description: loading ? L10n.kitButtonLoading
                                    : badgeCount >= 1 ? L10n.texts.kitBadgeCount(badgeCount, badgeCount) : ""
    Accessible.onPressAction: if (button.active) button.pressed()

    ToolTip.visible: showTooltip && label !== "" && tap.containsMouse && InputModality.pointerMoved
    ToolTip.delay: Theme.tooltipDelayMs
    ToolTip.text: label

    Keys.onPressed: (event) => {
        if (DpadKeys.isActivation(event.key, event.modifiers)) {
            event.accepted = true
            if (!event.isAutoRepeat && button.active) button.pressed()
        } else if (event.key === Qt.Key_Menu && button.longPressEnabled) {
            event.accepted = true
            if (!event.isAutoRepeat && button.active) button.longPressed()
        }
    }

    MouseArea {
        id: tap
        objectName: "tapArea"
        anchors.centerIn: parent
        width: Math.max(parent.width, Theme.minTapTarget)
        height: Math.max(parent.height, Theme.minTapTarget)
        enabled: button.active
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.pressed()
        onPressAndHold: (mouse) => {
            if (button.longPressEnabled) button.longPressed()
            else mouse.accepted = false
        }
    }

    Item {
        id: body
        anchors.fill: parent
        readonly property bool held: tap.pressed && !Theme.reducedMotion
        // The plain style dims when pressed; the discs shrink a little.
        opacity: button.plain && tap.pressed ? Theme.pressedOpacity : 1
        scale: !button.plain && held ? KitMetrics.button.iconPressScale : 1
        Behavior on opacity { NumberAnimation { duration: Theme.pressDimMs; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: Theme.pressDimMs; easing.type: Easing.OutCubic } }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            visible: !button.plain
            color: button.style === KitEnums.AppIconButtonStyle.prominent ? KitMetrics.button.prominentDisc
                                                                          : Theme.glassColor
            border.width: button.style === KitEnums.AppIconButtonStyle.glass ? 1 : 0
            border.color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.14)
        }

        // Focus ring of the plain style (the whole square), or around the disc.
        Rectangle {
            anchors.fill: parent
            anchors.margins: button.plain ? 0 : -3
            radius: width / 2
            color: button.plain ? Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.12)
                                : "transparent"
            border.width: Theme.focusRingWidth
            border.color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.8)
            opacity: button.focusHighlight ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.focusRingMs } }
        }

        KitIcon {
            anchors.centerIn: parent
            visible: !button.loading
            name: button.icon
            mirrored: button.iconMirrored
            size: button.metrics.iconButtonIconSize
            color: button.iconColor
        }
        KitSpinner {
            objectName: "spinner"
            anchors.centerIn: parent
            visible: button.loading
            radius: button.metrics.iconSpinnerRadius
            color: button.iconColor
        }
    }

    CountBadge {
        objectName: "countBadge"
        visible: button.badgeCount > 0
        count: button.badgeCount
        darkContext: button.darkContext
        anchors.top: body.top
        anchors.topMargin: -KitMetrics.badge.countOffset
        anchors.right: body.right
        anchors.rightMargin: -KitMetrics.badge.countOffset
    }
}
