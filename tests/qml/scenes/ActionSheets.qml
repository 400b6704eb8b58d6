import QtQuick
import Velnoria
import Velnoria.Core

// An action sheet with a title, a destructive action and the separate cancel
// card; it floats 16 from the edges at every width.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    ScenePage {
        anchors.fill: parent
    }

    ModalHost {}

    Timer {
        interval: 50
        running: true
        onTriggered: ModalController.showAppActionSheet({
            title: L10n.kitSampleTrackName,
            cancelLabel: L10n.kitSampleCancel,
            actions: [
                { label: L10n.kitSampleAddToPlaylist, icon: "playlist", onSelected: function () {} },
                { label: L10n.kitSampleShare, icon: "share", onSelected: function () {} },
                { label: L10n.kitSampleGoToArtist, onSelected: function () {} },
                { label: L10n.kitSampleRemoveFromLibrary, icon: "delete", destructive: true, onSelected: function () {} }
            ]
        })
    }
}
