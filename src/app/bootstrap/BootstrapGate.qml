import QtQuick
import Velnoria
import Velnoria.Core

// Everything before the app view: the splash while the configuration
// resolves (with "Connecting…" and "Continue offline" when it takes long),
// the panel when the service cannot be reached, and the update offer. Its
// language and direction are its own; GateViewModel decides.
FocusScope {
    id: gate

    required property GateViewModel model
    readonly property var texts: model.texts

    LayoutMirroring.enabled: model.rightToLeft
    LayoutMirroring.childrenInherit: true

    // An arrow moves to the nearest button on screen in its direction, and
    // nowhere when there is none (Tab and Shift+Tab walk the focus chain).
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down && event.key !== Qt.Key_Left
                && event.key !== Qt.Key_Right) return
        event.accepted = true
        if (gate.Window.activeFocusItem) SectionFocus.move(gate.Window.activeFocusItem, event.key, gate)
    }

    Rectangle {
        anchors.fill: parent
        color: gate.model.view === GateViewModel.Panel ? "#161826" : "#10111B"
    }

    Loader {
        id: view
        anchors.fill: parent
        focus: true
        sourceComponent: gate.model.view === GateViewModel.Panel ? panel
                         : gate.model.view === GateViewModel.Update ? update : splash
    }

    Component {
        id: splash
        FocusScope {
            focus: true
            SplashScreen {
                objectName: "gate-splash"
                anchors.fill: parent
            }
            Column {
                visible: gate.model.statusText !== ""
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                anchors.bottomMargin: 48
                spacing: 16
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: gate.model.statusText
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 14
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                GateButton {
                    objectName: "gate-continue-offline"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: gate.model.offlineAction
                    label: gate.texts.continueOffline
                    focus: true
                    onPressed: gate.model.continueOffline()
                }
            }
        }
    }

    Component {
        id: panel
        FocusScope {
            focus: true
            Column {
                anchors.centerIn: parent
                width: Math.min(440, parent.width - 48)
                spacing: 0
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: gate.texts.failedTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 20
                    font.bold: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item { width: 1; height: 12 }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: gate.texts.failedMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 15
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 1.4 * font.pixelSize
                }
                Item { width: 1; height: 24 }
                // One above the other, each centred.
                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    GateButton {
                        objectName: "gate-retry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        primary: true
                        label: gate.texts.retry
                        focus: true
                        onPressed: gate.model.retry()
                    }
                    GateButton {
                        objectName: "gate-continue-offline"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: gate.model.offlineAction
                        label: gate.texts.continueOffline
                        onPressed: gate.model.continueOffline()
                    }
                }
            }
        }
    }

    Component {
        id: update
        UpdateScreen {
            objectName: "gate-update"
            model: gate.model
            focus: true
        }
    }
}
