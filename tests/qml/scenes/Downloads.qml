import QtQuick
import Velnoria
import Velnoria.Core
import VelnoriaTest

// The downloads page over a fake engine: an item in every state (Wi-Fi wait
// and watch progress too), a series and an album group and the offline
// section; beside it the empty page and a filter that matches nothing.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle { anchors.fill: parent; color: Theme.background }

    DownloadsSceneRig { id: full; wifi: 0; Component.onCompleted: populate() }
    DownloadsSceneRig { id: empty; withOffline: false }
    DownloadsSceneRig {
        id: filtered
        Component.onCompleted: {
            populate()
            controller.searchQuery = "zzz"
        }
    }

    DownloadsScreen {
        x: 0
        width: 760
        height: scene.height
        inShell: false
        ctl: full.controller
    }
    Column {
        x: 770
        width: scene.width - 770
        DownloadsScreen {
            width: parent.width
            height: 330
            inShell: false
            ctl: empty.controller
        }
        DownloadsScreen {
            width: parent.width
            height: 470
            inShell: false
            ctl: filtered.controller
        }
    }
}
