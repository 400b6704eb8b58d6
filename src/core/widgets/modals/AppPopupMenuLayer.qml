import QtQuick
import Velnoria
import Velnoria.Core

// Where a popup menu sits: below its anchor (above when there is no room),
// its start edge on the anchor's start edge, 8 from the window's edges; it
// grows from 96 % about its top-start corner while it fades in.
FocusScope {
    id: menuLayer

    required property AppModalRoute route
    readonly property real progress: route.easedValue
    // The anchor comes in the window's coordinates; the layer need not start
    // at the window's corner (a notice band may stand above it).
    readonly property rect placement: KitMetrics.popupMenuRect(width, height, 0, 0,
                                                               mapFromItem(null, route.anchorRect),
                                                               route.menuWidth, menu.contentHeight,
                                                               route.rightToLeft)
    readonly property var items: route.items ? route.items : []

    anchors.fill: parent
    focus: true

    AppModalSurface {
        id: menu
        objectName: "app-popup-menu"
        readonly property real contentHeight: rows.implicitHeight + 2 * KitMetrics.modal.menuVerticalPadding

        x: menuLayer.placement.x
        y: menuLayer.placement.y
        width: menuLayer.placement.width
        height: menuLayer.placement.height
        radius: Theme.menuCornerRadius
        transformOrigin: menuLayer.route.rightToLeft ? Item.TopRight : Item.TopLeft
        scale: KitMetrics.modal.entranceScale + (1 - KitMetrics.modal.entranceScale) * menuLayer.progress
        opacity: Math.max(0, Math.min(1, menuLayer.progress))
        // The rows read in the direction of the page that opened the menu.
        LayoutMirroring.enabled: menuLayer.route.rightToLeft
        LayoutMirroring.childrenInherit: true

        Flickable {
            anchors.fill: parent
            contentWidth: width
            contentHeight: menu.contentHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: rows
                y: KitMetrics.modal.menuVerticalPadding
                width: parent.width

                Repeater {
                    model: menuLayer.items
                    delegate: AppActionSheetRow {
                        required property var modelData
                        required property int index
                        width: rows.width
                        objectName: modelData.key !== undefined ? String(modelData.key) : ""
                        label: modelData.label
                        icon: modelData.icon !== undefined ? modelData.icon : ""
                        bold: modelData.selected === true
                        selected: modelData.selected === true
                        enabled: typeof modelData.onSelected === "function"
                        autofocus: index === menuLayer.route.focusIndex
                        trailing: modelData.selected === true ? checkMark : null
                        onTapped: menuLayer.route.pop(index)
                    }
                }
            }
        }
    }

    Component {
        id: checkMark
        KitIcon {
            name: "check"
            size: KitMetrics.modal.menuCheckSize
            color: AppModalTokens.accent
        }
    }
}
