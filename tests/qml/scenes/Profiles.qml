import QtQuick
import Velnoria
import Velnoria.Core

// The profile sheets over the sample profiles: the switcher, the PIN pad in
// its lockout, and the editor of the kids profile beside them.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle { anchors.fill: parent; color: Theme.background }

    Row {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        Column {
            width: 420
            spacing: 40
            Rectangle {
                width: 420
                height: 300
                radius: 24
                color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
                ProfileSwitcherSheet { anchors.fill: parent; anchors.margins: 20 }
            }
            Rectangle {
                width: 420
                height: 430
                radius: 24
                color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
                PinPad {
                    anchors.centerIn: parent
                    pad: PinPadState { purpose: "verify"; message: L10n.profilePinEnterMessage; initialLockoutMs: 61000 }
                }
            }
        }
        Item {
            width: parent.width - 420 - 24
            height: parent.height
            clip: true
            ProfileEditorScreen { anchors.fill: parent; profileId: "p3" }
        }
    }
}
