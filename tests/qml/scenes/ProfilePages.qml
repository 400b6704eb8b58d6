import QtQuick
import Velnoria
import Velnoria.Core

// The management list and the "Watching as" page over the sample profiles,
// side by side.
Item {
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle { anchors.fill: parent; color: Theme.background }
    Row {
        anchors.fill: parent
        Item {
            width: parent.width / 2
            height: parent.height
            clip: true
            ProfileManagementScreen { anchors.fill: parent }
        }
        Item {
            width: parent.width / 2
            height: parent.height
            clip: true
            PlaybackProfileScreen { anchors.fill: parent; profileId: "p1" }
        }
    }
}
