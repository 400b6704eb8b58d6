import QtQuick
import QtQuick.Layouts
import Velnoria
import Velnoria.Core

// The pill-shaped button of the client. It never sizes itself to its label
// (160 wide unless told, the label shrinks to fit), grows with the text scale
// up to 1.3, keeps its size while busy, and is drawn at 0.8 opacity when
// disabled. `enabled: false` stands for a button without an action.
Item {
    id: button

    property string icon: ""
    property string label: ""
    // Custom content in place of icon and label.
    property Component child: null
    // KitEnums.AppButtonStyle; none (-1) is primary with a tint, else secondary.
    property int style: -1
    property int size: KitEnums.AppButtonSize.regular
    // Height before text scaling; the size's height when negative.
    property real baseHeight: -1
    property bool expand: false
    property bool loading: false
    // Glass colour of a primary button (a colour or undefined).
    property var tint: undefined
    property string semanticLabel: ""
    property bool autofocus: false
    // The ambient text scale; follows the form factor unless set.
    property real textScale: Theme.textScale

    signal pressed()
    // A long press (or the context-menu key) when the caller offers one;
    // the press that started it then does not count as a tap.
    property bool longPressEnabled: false
    signal longPressed()

    readonly property int effectiveStyle: KitMetrics.effectiveButtonStyle(style, tint)
    readonly property bool active: enabled && !loading
    readonly property var metrics: Theme.buttonMetrics(size)
    readonly property bool darkContext: KitMetrics.isDarkContext(palette.windowText)
    readonly property color contentColor: KitMetrics.buttonContentColor(effectiveStyle, tint, palette.windowText,
                                                                        Theme.accent, darkContext)
    readonly property string accessibleLabel: semanticLabel !== "" ? semanticLabel : label
    readonly property bool focusHighlight: activeFocus && InputModality.isKeyDriven
    // The width at which the content is drawn at its full size.
    readonly property real naturalWidth: content.width + 2 * KitMetrics.button.contentPadding

    implicitWidth: expand && parent ? parent.width : Theme.buttonWidth
    implicitHeight: KitMetrics.buttonHeight(size, baseHeight, textScale)
    Layout.fillWidth: expand
    opacity: enabled ? 1 : Theme.disabledOpacity
    activeFocusOnTab: enabled
    focus: autofocus
    Component.onCompleted: if (autofocus) forceActiveFocus()

    Accessible.role: Accessible.Button
    Accessible.name: accessibleLabel
    Accessible.description: loading ? L10n.kitButtonLoading : ""
    Accessible.onPressAction: if (button.active) button.pressed()

    Keys.onPressed: (event) => {
        if (DpadKeys.isActivation(event.key, event.modifiers)) {
            event.accepted = true
            if (!event.isAutoRepeat && button.active) button.pressed()
        } else if (event.key === Qt.Key_Menu && button.longPressEnabled) {
            event.accepted = true
            if (!event.isAutoRepeat && button.active) button.longPressed()
        }
    }

    // The tap target: at least the minimum on both axes, even around a
    // smaller button, so a near miss still counts.
    MouseArea {
        id: tap
        objectName: "tapArea"
        property point pressPoint
        anchors.centerIn: parent
        width: Math.max(parent.width, Theme.minTapTarget)
        height: Math.max(parent.height, Theme.minTapTarget)
        enabled: button.active
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onPressed: (mouse) => pressPoint = Qt.point(mouse.x, mouse.y)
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
        scale: held ? KitMetrics.button.pressScale : 1
        Behavior on scale { NumberAnimation { duration: Theme.pressDimMs; easing.type: Easing.OutCubic } }
        transform: Translate {
            x: body.held ? (tap.mouseX - tap.pressPoint.x) * KitMetrics.button.stretch : 0
            y: body.held ? (tap.mouseY - tap.pressPoint.y) * KitMetrics.button.stretch : 0
        }

        Rectangle {
            id: glass
            objectName: "buttonGlass"
            anchors.fill: parent
            radius: height / 2
            color: button.effectiveStyle === KitEnums.AppButtonStyle.primary ? KitMetrics.buttonGlassColor(button.tint)
                 : button.effectiveStyle === KitEnums.AppButtonStyle.plain ? "transparent"
                 : Theme.glassColor
            // A hairline keeps white glass visible on light pages too.
            border.width: button.effectiveStyle === KitEnums.AppButtonStyle.plain ? 0 : 1
            border.color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.14)
        }

        Rectangle {
            id: ring
            objectName: "focusRing"
            // Around the button in the surroundings' text colour, or inside
            // its edge where that colour would not stand out from the fill.
            readonly property bool inside: KitMetrics.buttonRingInside(glass.color, palette.windowText)
            anchors.fill: parent
            anchors.margins: inside ? 3 : -3
            radius: height / 2
            color: "transparent"
            border.width: Theme.focusRingWidth
            border.color: KitMetrics.buttonRingColor(glass.color, palette.windowText)
            visible: button.focusHighlight
        }

        LoadingSwap {
            anchors.fill: parent
            loading: button.loading
            spinnerRadius: button.metrics.spinnerRadius
            color: button.contentColor

            Loader {
                id: content
                objectName: "buttonContent"
                x: (body.width - width) / 2
                y: (body.height - height) / 2
                sourceComponent: button.child !== null ? button.child : iconAndLabel
                // Custom content draws its text and icons in the content colour.
                palette.windowText: button.contentColor
                scale: KitMetrics.fitScale(width, height, body.width - 2 * KitMetrics.button.contentPadding,
                                           body.height)
            }
        }
    }

    Component {
        id: iconAndLabel
        Row {
            spacing: Theme.buttonIconGap
            KitIcon {
                objectName: "buttonIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: button.icon !== ""
                name: button.icon
                size: button.metrics.iconSize
                color: button.contentColor
            }
            KitText {
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: button.contentColor
                font.pixelSize: button.metrics.fontSize
                KitTextScale.factor: button.textScale
                font.weight: KitMetrics.button.labelWeight
            }
        }
    }
}
