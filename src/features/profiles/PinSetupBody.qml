import QtQuick
import Velnoria
import Velnoria.Core

// Choose a PIN, then confirm it on a fresh pad; a confirmed PIN is stored.
FocusScope {
    id: setupBody

    signal done()
    signal cancelled()

    readonly property PinSetupModel model: PinSetupModel {
        onDone: setupBody.done()
    }

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        // A new pad for each step, so the confirmation starts empty.
        sourceComponent: setupBody.model.step === 0 ? padA : padB
    }
    Component {
        id: padA
        PinPad { focus: true; pad: setupBody.model.pad; onCancelled: setupBody.cancelled() }
    }
    Component {
        id: padB
        PinPad { focus: true; pad: setupBody.model.pad; onCancelled: setupBody.cancelled() }
    }
}
