import QtQuick
import Velnoria
import Velnoria.Core

// Where a sheet sits: docked to the bottom edge at full width below 600,
// floating 16 from the edges (at most its route's width) from 600 up. It
// rises with the modal curve, follows a drag (linearly, without fading) and
// closes on a fast or far drag down.
FocusScope {
    id: sheetLayer

    required property AppModalRoute route
    readonly property kitSheetGeometry geometry: KitMetrics.sheetGeometry(width, height, route.floating, route.maxWidth, 0, 0, 0)
    readonly property real progress: route.easedValue

    anchors.fill: parent
    focus: true

    Item {
        id: sheet
        objectName: "app-sheet"
        width: sheetLayer.geometry.width
        height: Math.min(content.item ? content.item.implicitHeight : 0, sheetLayer.geometry.maxHeight)
        x: (sheetLayer.width - width) / 2
        y: sheetLayer.height - sheetLayer.geometry.bottomPadding - height * sheetLayer.progress
        opacity: sheetLayer.route.dragging ? 1 : Math.max(0, Math.min(1, sheetLayer.progress))

        DragHandler {
            id: drag
            property real last: 0
            target: null
            xAxis.enabled: false
            onActiveChanged: {
                if (active) {
                    last = 0
                } else {
                    sheetLayer.route.dragEnd(centroid.velocity.y)
                }
            }
            onTranslationChanged: {
                if (!active) return
                sheetLayer.route.dragUpdate(translation.y - last, sheet.height)
                last = translation.y
            }
        }

        Loader {
            id: content
            width: parent.width
            height: parent.height
            focus: true
            sourceComponent: sheetLayer.route.kind === KitEnums.ModalKind.actionSheet ? actionSheet : frame
        }
    }

    Component {
        id: frame
        AppSheetFrame {
            route: sheetLayer.route
            docked: sheetLayer.geometry.docked
            topRadius: sheetLayer.geometry.topRadius
            bottomRadius: sheetLayer.geometry.bottomRadius
        }
    }
    Component {
        id: actionSheet
        AppActionSheetBody { route: sheetLayer.route }
    }
}
