import QtQuick
import Velnoria
import Velnoria.Core

// The exit-PIN prompt's sheet: a pad that checks the exit PIN, closing the
// sheet with true once it is accepted and false on Cancel.
FocusScope {
    id: verifyContent

    property AppModalRoute modalRoute: null
    // The sheet opens with the keys here: digits or arrows typed at once count.
    focus: true
    property string message: ""
    property real lockMs: 0
    // Sheets are dark under either theme: their texts take the sheet's colour.
    palette.windowText: AppModalTokens.text

    implicitWidth: pinPad.implicitWidth
    implicitHeight: pinPad.implicitHeight
    width: parent ? parent.width : implicitWidth

    PinPad {
        id: pinPad
        anchors.horizontalCenter: parent.horizontalCenter
        focus: true
        pad: PinPadState {
            purpose: "verify"
            message: verifyContent.message
            showSuccess: true
            initialLockoutMs: verifyContent.lockMs
            onAccepted: if (verifyContent.modalRoute) verifyContent.modalRoute.pop(true)
        }
        onCancelled: if (verifyContent.modalRoute) verifyContent.modalRoute.pop(false)
    }
}
