import QtQuick
import Velnoria
import Velnoria.Core

// A downward drag anywhere slides and fades the content; released past a
// quarter of the height or fast enough it slides out and `dismissed` fires,
// otherwise it springs back. A control that took the press (a slider, a
// list, a button) keeps its drag: the gesture never takes over from an item.
Item {
    id: dismiss

    default property alias content: body.data
    signal dismissed()
    readonly property SwipeToDismissModel model: SwipeToDismissModel {
        reducedMotion: Theme.reducedMotion
        onDismissed: dismiss.dismissed()
    }

    Item {
        id: body
        objectName: "swipe-dismiss-body"
        width: dismiss.width
        height: dismiss.height
        y: dismiss.model.progress * dismiss.height
        opacity: dismiss.model.opacity
    }

    DragHandler {
        id: drag
        property real last: 0
        target: null
        xAxis.enabled: false
        grabPermissions: PointerHandler.CanTakeOverFromHandlersOfDifferentType | PointerHandler.ApprovesTakeOverByAnything
        onActiveChanged: {
            if (active) last = 0
            else dismiss.model.dragEnd(centroid.velocity.y)
        }
        onTranslationChanged: {
            if (!active) return
            dismiss.model.dragUpdate(translation.y - last, dismiss.height)
            last = translation.y
        }
    }
}
