import QtQuick
import QtQuick.Window
import Velnoria
import Velnoria.Core

// The frame of every detail page: the shimmer with the seed while loading,
// the error view with Retry, else one scroll view with the hero and the
// sections in one column, or a 320-wide side column beside the main column
// when the body is wide enough. Up and Down move between sections; the view
// follows the focused item.
RoutePageFrame {
    id: page

    property DetailScreenState detail: null
    // "square", "poster" or "circle".
    property string heroShape: "square"
    property int shimmerRows: 5
    property Component heroExtra: null
    property list<Component> oneColumn
    property list<Component> sideColumn
    property list<Component> mainColumn
    // The last row: reporting a problem with the item.
    property Component reportSlot: reportRow
    readonly property bool twoColumn: DetailKit.isTwoColumn(width, Screen.width)
    readonly property real sidePadding: width >= 600 ? 24 : 16
    property Flickable scroller: null

    // Brings an item's top edge to the top of the view over 250 ms.
    function scrollToTop(item) {
        if (!scroller || !item) return
        const y = item.mapToItem(scroller.contentItem, 0, 0).y
        scrollAnimation.to = Math.max(0, Math.min(y, scroller.contentHeight - scroller.height))
        scrollAnimation.restart()
    }
    NumberAnimation {
        id: scrollAnimation
        target: page.scroller
        property: "contentY"
        duration: Theme.reducedMotion ? 0 : 250
        easing.type: Easing.OutCubic
    }

    title: detail && detail.status === DetailScreenState.Content ? detail.pageTitle : ""

    // The frame is a plain item: focus given to the page passes to its body,
    // whose first focus is the Play button.
    onActiveFocusChanged: if (activeFocus) body.forceActiveFocus()

    DetailBackdrop {
        anchors.left: parent.left
        anchors.right: parent.right
        height: Math.min(parent.height, 560)
        visible: page.detail !== null && page.detail.status === DetailScreenState.Content
        artSeed: page.detail && page.detail.item ? page.detail.item.artSeed : 0
        artworkUrl: page.detail && page.detail.item
                    ? (page.detail.item.artworkUrl ? String(page.detail.item.artworkUrl)
                       : page.detail.item.backdropUrl ? String(page.detail.item.backdropUrl) : "")
                    : ""
    }

    Loader {
        id: body
        anchors.fill: parent
        focus: true
        sourceComponent: !page.detail || page.detail.status === DetailScreenState.Loading ? shimmer
                       : page.detail.status === DetailScreenState.Error ? errorView : content
        // The page keeps its focus across loading, error and content.
        onLoaded: if (activeFocus && item) item.forceActiveFocus()
    }

    // Asks a guest facing the service to sign in when they like, add or follow.
    LibrarySignInDialogHost {}

    Component {
        id: reportRow
        Item {
            width: parent ? parent.width : 0
            height: report.height + 24
            readonly property real contentWidth: Math.min(width - 2 * page.sidePadding, 1120)
            ReportProblemSection {
                id: report
                objectName: "detailReport"
                x: (parent.width - parent.contentWidth) / 2
                y: 24
                width: parent.contentWidth
                mediaId: page.detail && page.detail.item ? page.detail.item.id : page.detail ? page.detail.routeId : ""
            }
        }
    }

    Component {
        id: shimmer
        DetailShimmer {
            seed: page.detail ? page.detail.seed : undefined
            heroShape: page.heroShape
            rows: page.shimmerRows
        }
    }

    Component {
        id: errorView
        FocusScope {
            objectName: "detailError"
            StatePanel {
                anchors.fill: parent
                icon: "cloudOff"
                title: L10n.detailErrorTitle
                message: L10n.detailErrorMessage
                actionLabel: L10n.detailRetry
                actionEnabled: true
                focus: true
                onAction: page.detail.retry()
            }
        }
    }

    // A card's preview: Details opens the item, Play (songs, albums and
    // films) plays it as its card would.
    Component {
        id: previewContent
        MediaPreview {}
    }
    function showPreview(items, index) {
        const item = items[index]
        const canPlay = item.kind === 0 || item.kind === 1 || item.kind === 2
        ModalController.showAppSheet(previewContent, { properties: {
            item: item,
            canPlay: canPlay,
            detailsAction: function() { page.detail.openItem(item) },
            playAction: function() { page.detail.playPreview(items, index) }
        } })
    }

    // The share link goes through the clipboard of the text editor.
    TextEdit {
        id: clipboardBridge
        visible: false
        textFormat: TextEdit.PlainText
    }
    Connections {
        target: page.detail
        function onShareLinkReady(url) {
            clipboardBridge.text = url
            clipboardBridge.selectAll()
            clipboardBridge.copy()
            clipboardBridge.text = ""
        }
    }

    Component {
        id: content
        FocusScope {
        Flickable {
            id: flick
            anchors.fill: parent
            objectName: "detailContent"
            contentWidth: width
            contentHeight: column.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Component.onCompleted: page.scroller = flick
            Component.onDestruction: if (page.scroller === flick) page.scroller = null

            // Keeps the focused item in view.
            Connections {
                target: flick.Window.window
                function onActiveFocusItemChanged() {
                    const item = flick.Window.activeFocusItem
                    if (!item || !page.within(column, item)) return
                    const p = item.mapToItem(column, 0, 0)
                    if (p.y < flick.contentY + 16) flick.contentY = Math.max(0, p.y - 16)
                    else if (p.y + item.height > flick.contentY + flick.height - 16)
                        flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height),
                                                  p.y + item.height - flick.height + 16)
                }
            }

            Column {
                id: column
                width: flick.width
                spacing: 0

                DetailHero {
                    id: hero
                    width: parent.width
                    detail: page.detail
                    shape: page.heroShape
                    extra: page.heroExtra
                    horizontalPadding: page.sidePadding
                    focus: true
                }

                Loader {
                    width: parent.width
                    sourceComponent: page.twoColumn ? twoColumns : oneColumnBody
                }

                Loader {
                    width: parent.width
                    active: page.reportSlot !== null
                    sourceComponent: page.reportSlot
                }

                Item { width: 1; height: AppShellScope.dockClearance + Platform.safeAreaBottom + 28 }
            }

            Keys.onDownPressed: (event) => event.accepted = page.moveSection(true)
            Keys.onUpPressed: (event) => event.accepted = page.moveSection(false)
        }
        }
    }

    Component {
        id: oneColumnBody
        Column {
            width: parent ? parent.width : 0
            spacing: 8
            Repeater {
                model: page.oneColumn
                delegate: Loader {
                    required property var modelData
                    width: parent.width
                    sourceComponent: modelData
                }
            }
        }
    }

    Component {
        id: twoColumns
        Item {
            width: parent ? parent.width : 0
            height: Math.max(side.height, main.height)
            readonly property real contentWidth: Math.min(width - 2 * page.sidePadding, 1120)
            readonly property real leadingX: (width - contentWidth) / 2
            readonly property bool mirrored: LayoutMirroring.enabled
            // The main column comes first in the focus order; the side column
            // stands at the leading edge.
            Column {
                id: main
                x: parent.mirrored ? parent.leadingX : parent.leadingX + 320 + 24
                width: parent.contentWidth - 320 - 24
                spacing: 8
                Repeater {
                    model: page.mainColumn
                    delegate: Loader {
                        required property var modelData
                        width: parent.width
                        sourceComponent: modelData
                    }
                }
            }
            Column {
                id: side
                x: parent.mirrored ? parent.leadingX + parent.contentWidth - 320 : parent.leadingX
                width: 320
                spacing: 8
                Repeater {
                    model: page.sideColumn
                    delegate: Loader {
                        required property var modelData
                        width: parent.width
                        sourceComponent: modelData
                    }
                }
            }
        }
    }

    // The next focusable item outside the focused section, in reading order.
    function moveSection(forward) {
        const start = page.Window.activeFocusItem
        if (!start) return false
        const section = sectionOf(start)
        let item = start
        for (let i = 0; i < 400; ++i) {
            item = item.nextItemInFocusChain(forward)
            if (!item || item === start) return false
            if (!page.within(body, item)) return false
            if (sectionOf(item) !== section) {
                // Backwards, land on the first item of the previous section.
                if (!forward) {
                    const target = sectionOf(item)
                    let first = item
                    let probe = item
                    for (let j = 0; j < 400; ++j) {
                        probe = probe.nextItemInFocusChain(false)
                        if (!probe || sectionOf(probe) !== target || !page.within(body, probe)) break
                        first = probe
                    }
                    item = first
                }
                item.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
        }
        return false
    }

    function within(ancestor, item) {
        for (let p = item ? item.parent : null; p; p = p.parent)
            if (p === ancestor) return true
        return false
    }

    function sectionOf(item) {
        for (let p = item; p; p = p.parent)
            if (p.detailSectionId !== undefined) return p
        return null
    }
}
