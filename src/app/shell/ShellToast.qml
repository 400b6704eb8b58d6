import QtQuick
import Velnoria
import Velnoria.Core

// One message at a time with an optional action; the kit's ChromeToasts
// requests show here too. Its kind (information, success, error) tints the
// edge and the leading mark, so a failure never reads like a confirmation.
Rectangle {
    id: toast

    property string text: ""
    property string actionLabel: ""
    property var action: null
    property int kind: ChromeToasts.Information
    // Where the shell puts it: the top of the window, or the toast's own
    // place at the bottom.
    property int position: ChromeToasts.Top
    readonly property color accent: kind === ChromeToasts.Error ? Theme.error
                                  : kind === ChromeToasts.Success ? Theme.primary
                                  : Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.12)
    // Kit toast requests show in one place only; the exit hint's toast
    // shows only what it is given.
    property bool showsKitRequests: true

    function showText(message, label, ms, onAction, messageKind, messagePosition) {
        kind = messageKind === undefined ? ChromeToasts.Information : messageKind
        position = messagePosition === undefined ? ChromeToasts.Top : messagePosition
        text = message
        actionLabel = label
        action = onAction
        timer.interval = ms
        timer.restart()
    }
    function dismiss() { timer.stop(); text = "" }

    visible: text !== ""
    width: Math.min(row.implicitWidth + 32, parent ? parent.width - 32 : 480)
    height: 48
    radius: 24
    color: Theme.surface
    border.color: accent
    border.width: kind === ChromeToasts.Information ? 1 : 2
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Timer { id: timer; onTriggered: toast.text = "" }
    Connections {
        target: ChromeToasts
        enabled: toast.showsKitRequests
        function onRequested() { toast.showText(ChromeToasts.lastText, "", 3000, null, ChromeToasts.lastKind,
                                                    ChromeToasts.lastPosition) }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 16
        // A success or an error leads with a dot of its colour; information
        // has none.
        Rectangle {
            objectName: "shell-toast-mark"
            visible: toast.kind !== ChromeToasts.Information
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: toast.accent
        }
        KitText {
            objectName: "shell-toast-text"
            anchors.verticalCenter: parent.verticalCenter
            text: toast.text
            textFormat: Text.PlainText
        }
        AppTextButton {
            visible: toast.actionLabel !== ""
            anchors.verticalCenter: parent.verticalCenter
            label: toast.actionLabel
            onPressed: { const act = toast.action; toast.dismiss(); if (act) act() }
        }
    }
}
