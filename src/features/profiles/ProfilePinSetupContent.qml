import QtQuick
import Velnoria
import Velnoria.Core

// The set-up sheet: choose, confirm and store a new exit PIN.
FocusScope {
    id: setupContent

    property AppModalRoute modalRoute: null
    // The sheet opens with the keys here: digits or arrows typed at once count.
    focus: true
    // Sheets are dark under either theme: their texts take the sheet's colour.
    palette.windowText: AppModalTokens.text

    implicitWidth: body.implicitWidth
    implicitHeight: body.implicitHeight
    width: parent ? parent.width : implicitWidth

    PinSetupBody {
        id: body
        anchors.horizontalCenter: parent.horizontalCenter
        focus: true
        onDone: if (setupContent.modalRoute) setupContent.modalRoute.pop(true)
        onCancelled: if (setupContent.modalRoute) setupContent.modalRoute.pop(false)
    }
}
