import QtQuick
import QtQuick.Controls.Basic
import Velnoria
import Velnoria.Core

// Four dots, a status line screen readers announce, and a keypad that keeps
// 1 2 3 on the left in every language (digits in the language's own shapes).
// The state lives in `pad`; this only lays it out and forwards keys.
FocusScope {
    id: pinPad

    property PinPadState pad: null
    signal cancelled()

    readonly property bool persian: L10n.rightToLeft
    function digitText(d) { return persian ? String.fromCharCode(0x06F0 + d) : String(d) }
    readonly property bool keysEnabled: pad !== null && !pad.locked && !pad.busy && !pad.succeeded

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    // Typing digits works as well as pressing the keys.
    Keys.onPressed: (event) => {
        if (!pad) return
        if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9) {
            pad.pressDigit(event.key - Qt.Key_0)
            event.accepted = true
        } else if (event.text.length === 1 && event.text >= "۰" && event.text <= "۹") {
            pad.pressDigit(event.text.charCodeAt(0) - 0x06F0)
            event.accepted = true
        } else if (event.key === Qt.Key_Backspace) {
            pad.backspace()
            event.accepted = true
        }
    }
    Component.onDestruction: if (pad) pad.close()

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        KitText {
            objectName: "pin-message"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 300)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: pinPad.pad ? pinPad.pad.message : ""
            opacity: 0.6
            font.pixelSize: KitMetrics.typography.bodyMedium
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 4 * 14 + 3 * 14
            // As tall as the dots; the larger check mark stands over its edges.
            height: 14
            KitIcon {
                anchors.centerIn: parent
                visible: pinPad.pad !== null && pinPad.pad.succeeded
                name: "check"
                size: 18
                color: "#43A047" // the success mark
            }
            Row {
                objectName: "pin-dots"
                anchors.centerIn: parent
                spacing: 14
                visible: pinPad.pad === null || !pinPad.pad.succeeded
                Repeater {
                    model: 4
                    Rectangle {
                        width: 14
                        height: 14
                        radius: 7
                        // Also read while the pad is taken down, when its
                        // palette changes and the ids are already gone.
                        color: pinPad && pinPad.pad && index < pinPad.pad.digitCount
                               ? Theme.primary
                               : Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.24)
                    }
                }
            }
        }

        KitText {
            objectName: "pin-status"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: Math.max(20, implicitHeight)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.error
            font.pixelSize: KitMetrics.typography.bodySmall
            text: pinPad.pad ? pinPad.pad.statusText : ""
            // Qt 6.4 has no announcement call: an alert that names its text.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Grid {
            id: keypad
            objectName: "pin-keypad"
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            columnSpacing: 20
            rowSpacing: 14
            // The keypad reads left to right in Persian as well.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true

            Repeater {
                model: [1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 0, -2]
                delegate: Item {
                    id: keyCell
                    width: 56
                    height: 56
                    readonly property int key: modelData
                    MediaFocusable {
                        anchors.fill: parent
                        visible: keyCell.key !== -1
                        enabled: pinPad.keysEnabled
                        opacity: enabled ? 1 : 0.4
                        radius: 28
                        objectName: keyCell.key >= 0 ? "pin-key-" + keyCell.key : "pin-backspace"
                        semanticLabel: keyCell.key >= 0 ? L10n.texts.profilePinDigitLabel(pinPad.digitText(keyCell.key))
                                                        : L10n.profilePinDeleteDigit
                        onTapped: keyCell.key >= 0 ? pinPad.pad.pressDigit(keyCell.key) : pinPad.pad.backspace()
                        Rectangle {
                            anchors.fill: parent
                            radius: 28
                            color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.08)
                        }
                        KitText {
                            anchors.centerIn: parent
                            visible: keyCell.key >= 0
                            text: pinPad.digitText(Math.max(0, keyCell.key))
                            font.pixelSize: 24
                        }
                        KitIcon {
                            anchors.centerIn: parent
                            visible: keyCell.key === -2
                            name: "backspace"
                            size: 24
                        }
                        HoverHandler { id: keyHover }
                        ToolTip.visible: keyCell.key === -2 && keyHover.hovered
                        ToolTip.text: L10n.profilePinDeleteDigit
                        ToolTip.delay: 500
                    }
                }
            }
        }

        AppTextButton {
            objectName: "pin-cancel"
            anchors.horizontalCenter: parent.horizontalCenter
            label: L10n.profileCancel
            onPressed: pinPad.cancelled()
        }
    }
}
