import QtQuick
import Velnoria
import Velnoria.Core

// The caret of the app's text fields (their cursorDelegate). It blinks at the
// platform's rate while the user types or moves it, and after a few seconds
// without either it stays lit: an idle field then draws nothing, where the
// built-in caret redraws the whole window twice a second for as long as the
// field holds the focus. With a flash time of 0 it never blinks.
Rectangle {
    id: caret

    // The field is the caret's parent: TextInput parents its delegate to itself.
    readonly property Item field: parent
    // How long the caret blinks after the last keystroke or move.
    readonly property int blinkForMs: 10000
    readonly property int halfPeriodMs: Qt.styleHints.cursorFlashTime / 2
    readonly property bool shown: field !== null && field.activeFocus && !field.readOnly
                                  && field.selectionStart === field.selectionEnd

    width: 2
    color: field ? field.color : "transparent"
    visible: shown && lit
    property bool lit: true

    function wake() {
        lit = true
        resting.restart()
        if (halfPeriodMs > 0 && shown) blink.restart()
    }

    onShownChanged: {
        if (shown) {
            wake()
        } else {
            blink.stop()
            resting.stop()
        }
    }
    Connections {
        target: caret.field
        function onCursorPositionChanged() { caret.wake() }
        function onTextChanged() { caret.wake() }
    }
    Timer {
        id: blink
        interval: Math.max(1, caret.halfPeriodMs)
        repeat: true
        running: false
        onTriggered: caret.lit = !caret.lit
    }
    Timer {
        id: resting
        interval: caret.blinkForMs
        onTriggered: {
            blink.stop()
            caret.lit = true
        }
    }
}
