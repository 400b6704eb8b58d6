import QtQuick
import Velnoria
import Velnoria.Core

// Pulling a Flickable down past its top by `threshold` and letting go asks
// for a refresh; a spinner shows over the top edge while `refreshing`.
Item {
    id: pull

    // The scrolled view it watches; place this over its top edge.
    property Flickable flickable: null
    property real threshold: 72
    property bool refreshing: false

    signal refresh()

    readonly property real pulled: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0
    property bool armed: false

    height: 48
    visible: refreshing || pulled > 0

    Connections {
        target: pull.flickable
        function onVerticalOvershootChanged() {
            if (pull.flickable.dragging && pull.pulled >= pull.threshold) pull.armed = true
        }
        function onDraggingChanged() {
            if (!pull.flickable.dragging && pull.armed) {
                pull.armed = false
                if (!pull.refreshing) pull.refresh()
            }
        }
    }

    KitSpinner {
        anchors.centerIn: parent
        radius: 12
        // Every page that pulls to refresh gives this stroke.
        strokeWidth: 2.5
        opacity: pull.refreshing ? 1 : Math.min(1, pull.pulled / pull.threshold)
        color: Theme.primary
    }
}
