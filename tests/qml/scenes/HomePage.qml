import QtQuick
import Velnoria
import Velnoria.Core

// The home page itself over the sample feed, outside the shell.
Item {
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle { anchors.fill: parent; color: Theme.background }
    HomeScreen { anchors.fill: parent }
    ModalHost {}
}
