import QtQuick
import QtQuick.Window
import Velnoria
import Velnoria.Core

// Wraps the page area: a drag that starts on the leading edge slides the page
// with the pointer and, released far or fast enough, steps back in the
// history. The strip exists only while there is a step back and the full
// player is closed; it lets through everything that is not a drag.
Item {
    id: swipe

    property bool playerOpen: false
    default property alias content: page.data
    readonly property EdgeSwipeBackModel model: EdgeSwipeBackModel {
        rightToLeft: swipe.LayoutMirroring.enabled
        reducedMotion: Theme.reducedMotion
        playerOpen: swipe.playerOpen
    }

    Item {
        id: page
        objectName: "edge-swipe-page"
        width: swipe.width
        height: swipe.height
        x: swipe.model.offset
    }

    Item {
        id: strip
        objectName: "edge-swipe-strip"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: ChromeRules.edgeStripWidth
        visible: swipe.model.stripShown

        DragHandler {
            id: drag
            property real last: 0
            target: null
            yAxis.enabled: false
            onActiveChanged: {
                if (active) {
                    last = 0
                    swipe.model.dragStart(swipe.width > 0 ? swipe.width : Screen.width)
                } else if (centroid.pressedButtons !== Qt.NoButton) {
                    // Taken away while still pressed (another handler grabbed it).
                    swipe.model.dragCancel()
                } else {
                    swipe.model.dragEnd(centroid.velocity.x)
                }
            }
            onTranslationChanged: {
                if (!active) return
                swipe.model.dragUpdate(translation.x - last)
                last = translation.x
            }
        }
    }
}
