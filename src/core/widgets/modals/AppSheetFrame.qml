import QtQuick
import Velnoria
import Velnoria.Core

// The standard sheet body: the grabber, an optional heading, and the caller's
// content in a scroll view without bounce. Pulling the content down past its
// start drags the whole sheet. The content may declare `modalRoute` to get
// its route (to pop it with a result); the route's `properties` are set on
// it when it is created.
FocusScope {
    id: frame

    property AppModalRoute route
    property bool docked: true
    property real topRadius: Theme.sheetCornerRadius
    property real bottomRadius: 0

    readonly property real contentTop: route && route.hasTitle ? 0 : KitMetrics.modal.sheetContentTopNoTitle
    readonly property real contentBottom: KitMetrics.modal.sheetContentBottom

    implicitHeight: header.height + contentTop + (loader.item ? loader.item.height : 0) + contentBottom
    focus: true

    AppModalSurface {
        anchors.fill: parent
        radius: frame.topRadius
        bottomRadius: frame.bottomRadius
    }

    Column {
        id: header
        width: parent.width
        topPadding: KitMetrics.modal.sheetGrabberGap

        AppSheetGrabber {
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Item {
            width: 1
            height: KitMetrics.modal.sheetGrabberGap
        }
        Item {
            visible: frame.route && frame.route.hasTitle
            width: parent.width
            height: visible ? Math.max(KitMetrics.modal.sheetHeaderMinHeight, title.implicitHeight)
                              + KitMetrics.modal.sheetTitleBottomPadding : 0

            KitText {
                id: title
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: KitMetrics.modal.sheetTitleStartPadding
                anchors.rightMargin: KitMetrics.modal.sheetTitleEndPadding
                height: Math.max(KitMetrics.modal.sheetHeaderMinHeight, implicitHeight)
                text: frame.route ? frame.route.sheetTitle : ""
                color: AppModalTokens.text
                font.pixelSize: KitMetrics.typography.titleMedium
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    // Tab onto a stop scrolled out of the sheet brings it into view.
    Connections {
        target: frame.Window.window
        function onActiveFocusItemChanged() {
            const item = frame.Window.activeFocusItem
            if (item && frame.activeFocus && InputModality.isKeyDriven) SectionFocus.revealIfHidden(item)
        }
    }

    Flickable {
        id: flick
        property real lastOvershoot: 0

        y: header.height
        width: parent.width
        height: Math.max(0, parent.height - header.height)
        contentWidth: width
        contentHeight: frame.contentTop + (loader.item ? loader.item.height : 0) + frame.contentBottom
        clip: true
        flickableDirection: Flickable.VerticalFlick
        // No bounce, but the pull past the top is still reported: it drags
        // the sheet.
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds

        onVerticalOvershootChanged: {
            const delta = verticalOvershoot - lastOvershoot
            lastOvershoot = verticalOvershoot
            if (dragging && verticalOvershoot <= 0 && delta !== 0 && frame.route)
                frame.route.dragUpdate(-delta, frame.height)
        }
        onDraggingChanged: {
            if (dragging) {
                lastOvershoot = verticalOvershoot
            } else if (frame.route && frame.route.dragging) {
                frame.route.dragEnd(-verticalVelocity)
            }
        }

        Loader {
            id: loader
            x: KitMetrics.modal.sheetContentPaddingH
            y: frame.contentTop
            width: flick.width - 2 * KitMetrics.modal.sheetContentPaddingH
            focus: true
            sourceComponent: frame.route ? frame.route.content : null
            onLoaded: {
                const props = frame.route.properties
                for (const key in props) {
                    if (key in item) item[key] = props[key]
                }
                if ("modalRoute" in item) item.modalRoute = frame.route
            }
        }
    }
}
