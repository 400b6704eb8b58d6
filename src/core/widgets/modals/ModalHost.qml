import QtQuick
import Velnoria
import Velnoria.Core

// The one overlay every modal is drawn on. The root view places it once,
// last, filling the window; it shows one layer per route of ModalController
// (the top one last) and keeps keyboard focus inside the top modal.
FocusScope {
    id: host

    anchors.fill: parent
    z: 1000
    visible: ModalController.count > 0

    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Repeater {
        id: layers
        model: ModalController.stack
        delegate: ModalLayer { focusTrap: trap }
    }

    ModalFocusTrap {
        id: trap
        scope: host.layerFor(ModalController.top, layers.count)
        onEscapeOutside: ModalController.dismissTop()
    }

    function layerFor(route, count) {
        for (let i = count - 1; i >= 0; --i) {
            const layer = layers.itemAt(i)
            if (layer && route && layer.route === route) return layer
        }
        return null
    }
}
