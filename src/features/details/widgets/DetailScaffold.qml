import QtQuick
import QtQuick.Window
import Velnoria
import Velnoria.Core

// The frame of every detail page: the async view chooses the shimmer with
// the seed, the error view or the page; the page is one scroll view over the
// item's colour wash with the hero and the sections in one column, or a
// 320-wide side column beside the main column when the body is wide enough.
// Up and Down move between sections; the view follows the focused item.
RoutePageFrame {
    id: page

    property DetailScreenState detail: null
    // "square", "poster" or "circle".
    property string heroShape: "square"
    property int shimmerRows: 5
    property Component heroExtra: null
    // Replaces the collapsing hero with a head of the page's own, shown as
    // the first ordinary element of the scroll view.
    property Component heroComponent: null
    // The action block in the hero; without one, the page's action bar.
    property Component actions: null
    property list<Component> oneColumn
    property list<Component> sideColumn
    property list<Component> mainColumn
    // The last row: reporting a problem with the item.
    property Component reportSlot: reportRow
    readonly property bool twoColumn: asyncView.DetailTwoColumn.isTwoColumn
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

    // The bare product name while loading or failed.
    title: asyncView.showingContent && detail ? detail.pageTitle : ""

    // The frame is a plain item: focus given to the page passes to its body,
    // whose first focus is the Play button.
    onActiveFocusChanged: if (activeFocus) asyncView.forceActiveFocus()
    // Back to the page, a key user finds the focus in the section it left
    // (the artist row that opened the artist), not on Play.
    Component.onCompleted: SectionFocus.returnToRouteSection(page)

    DetailAsyncView {
        id: asyncView
        anchors.fill: parent
        focus: true
        controller: page.detail
        placeholder: shimmer
        builder: content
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
        DetailBackdrop {
            id: backdrop
            anchors.fill: parent
            artSeed: page.detail && page.detail.item ? page.detail.item.artSeed : 0
            artworkUrl: page.detail && page.detail.item
                        ? (page.detail.item.artworkUrl ? String(page.detail.item.artworkUrl)
                           : page.detail.item.backdropUrl ? String(page.detail.item.backdropUrl) : "")
                        : ""
        }
        Flickable {
            id: flick
            anchors.fill: parent
            objectName: "detailContent"
            contentWidth: width
            contentHeight: column.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // The head moves as the page scrolls: the page keeps the focused
            // item in view itself (below), not the focus kit.
            readonly property bool revealsItsFocus: true
            Component.onCompleted: page.scroller = flick
            // The page may be gone first when the whole page is torn down.
            Component.onDestruction: if (page && page.scroller === flick) page.scroller = null

            // Keeps the focused item in view, clear of what floats over the
            // page's bottom.
            function keepInView(item) {
                if (!item || !page.within(column, item)) return
                // The head shrinks from the bottom as the page scrolls and the
                // body slides over it: what it holds shows whole only nearer
                // the top.
                if (page.within(hero, item)) {
                    const top = item.mapToItem(hero, 0, 0).y
                    if (top < flick.contentY || top + item.height > hero.height) flick.contentY = 0
                    return
                }
                const p = item.mapToItem(column, 0, 0)
                const seen = flick.height - AppShellScope.bottomInset
                if (p.y < flick.contentY + 16) flick.contentY = Math.max(0, p.y - 16)
                else if (p.y + item.height > flick.contentY + seen - 16)
                    flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height),
                                              p.y + item.height - seen + 16)
            }
            Connections {
                target: flick.Window.window
                function onActiveFocusItemChanged() { flick.keepInView(flick.Window.activeFocusItem) }
            }

            Column {
                id: column
                width: flick.width
                spacing: 0

                Loader {
                    id: hero
                    width: parent.width
                    focus: true
                    sourceComponent: page.heroComponent !== null ? page.heroComponent : collapsingHero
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

                Item { width: 1; height: AppShellScope.bottomInset + Platform.safeAreaBottom + 28 }
            }

            // Back to the page finds the same place; two items never share one.
            ScrollMemory {
                flickable: flick
                // The place the page was left at comes back once the page is
                // tall enough, after its first focus: a key user still sees
                // where the focus is.
                onRestoredChanged: if (restored && InputModality.isKeyDriven) flick.keepInView(flick.Window.activeFocusItem)
                key: (page.heroComponent !== null ? "audio-" : "") + page.detail.sectionPrefix.replace(/:/g, "-")
            }

            Keys.onDownPressed: (event) => event.accepted = page.moveSection(true)
            Keys.onUpPressed: (event) => event.accepted = page.moveSection(false)

            Component {
                id: collapsingHero
                DetailHero {
                    detail: page.detail
                    shape: page.heroShape
                    extra: page.heroExtra
                    actions: page.actions
                    coverPalette: backdrop.palette
                    scrollOffset: flick.contentY
                    focus: true
                }
            }
        }
        }
    }

    Component {
        id: oneColumnBody
        // The sections carry their own margins: nothing between them.
        Column {
            width: parent ? parent.width : 0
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
            height: columns.height
            DetailTwoColumn {
                id: columns
                x: (parent.width - width) / 2
                width: Math.min(parent.width - 48, 1120)
                height: implicitHeight
                // The main column comes first in the focus order.
                main: Column {
                    Repeater {
                        model: page.mainColumn
                        delegate: Loader {
                            required property var modelData
                            width: parent.width
                            sourceComponent: modelData
                        }
                    }
                }
                side: Column {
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
            if (!page.within(asyncView, item)) return false
            if (sectionOf(item) !== section) {
                // A focus section is entered at the item it last held.
                const entered = sectionOf(item)
                if (entered && entered.restoreHere !== undefined && entered.restoreHere()) return true
                // Backwards, land on the first item of the previous section.
                if (!forward) {
                    const target = sectionOf(item)
                    let first = item
                    let probe = item
                    for (let j = 0; j < 400; ++j) {
                        probe = probe.nextItemInFocusChain(false)
                        if (!probe || sectionOf(probe) !== target || !page.within(asyncView, probe)) break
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
