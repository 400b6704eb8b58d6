import QtQuick
import Velnoria
import Velnoria.Core

// A horizontally scrolling row of cards that is one focus section named
// `railId`: arrow keys enter it at the card last focused there. Its offset is
// kept under "rail:" + railId in `scrollBucket` (a page's bucket; the
// application's when none) and restored when the rail is built again. Mouse
// users drag it like a finger; with `snapExtent` (card width + gap) a mouse
// fling comes to rest on a card boundary, at least one card further.
// `itemBuilder` is a Component whose root has an `index` property; delegates
// are reused, so it must bind everything it shows to `index`.
SectionFocusScope {
    id: rail

    property string railId: ""
    property var itemKeys: []
    property int itemCount: 0
    property Component itemBuilder: null
    property real gap: FocusKit.metrics.railGap
    property real leftPadding: 0
    property real rightPadding: 0
    property real snapExtent: 0
    // Per card, the kind name of its item: each card built or reused for an
    // index below its length is reported to the impression sampler.
    property var impressionItems: null
    property QtObject scrollBucket: null

    readonly property alias list: list
    property bool lastPointerWasMouse: false
    property bool restored: false

    sectionId: railId

    // Along the row by index: the next card is reached even when the row,
    // built again, has not made it yet.
    Keys.onPressed: (event) => {
        if (event.modifiers === Qt.NoModifier && (event.key === Qt.Key_Left || event.key === Qt.Key_Right))
            event.accepted = SectionFocus.stepAlong(list, event.key)
    }

    // Never below the leading edge: a mirrored list the window narrows is
    // left by the view past its start, which must not be kept as a place.
    function offset() {
        const raw = FocusKit.railOffset(list.contentX, list.originX - list.leftMargin,
                                        list.originX + list.contentWidth + list.rightMargin - list.width, rightToLeft)
        return Math.max(0, Math.min(raw, maxOffset()))
    }
    function maxOffset() {
        return Math.max(0, list.contentWidth + list.leftMargin + list.rightMargin - list.width)
    }
    function setOffset(value) {
        list.contentX = FocusKit.railContentX(value, list.originX - list.leftMargin,
                                              list.originX + list.contentWidth + list.rightMargin - list.width,
                                              rightToLeft)
    }
    // The card built for `index`, or null while it is not built.
    function cardAt(index) {
        const cell = list.itemAtIndex(index)
        return cell ? cell.card : null
    }
    function restoreOffset() {
        const saved = FocusKit.savedRailOffset(scrollBucket, railId)
        if (saved !== undefined) setOffset(Math.max(0, Math.min(saved, maxOffset())))
        restored = true
    }

    // A change of padding (a window resized across a breakpoint) or of width
    // (a mirrored list keeps its content where it stood from the right, not
    // from its leading edge) must keep the rail where the user left it,
    // measured from its leading edge, not leave it shifted by the difference.
    property real anchoredOffset: 0
    property bool reanchoring: false
    function reanchor() {
        reanchoring = true
        setOffset(Math.max(0, Math.min(anchoredOffset, maxOffset())))
        reanchoring = false
    }
    // A timer of the rail's own, unlike Qt.callLater, never calls into a rail
    // already destroyed (a page left while its padding changed).
    Timer { id: reanchorLater; interval: 0; onTriggered: rail.reanchor() }
    // The same for the saved offset: a rail built and let go at once (a page
    // left while still building) is never called after it is gone.
    Timer { id: restoreLater; interval: 0; onTriggered: rail.restoreOffset() }
    // And for the snap after a drag: the page may be left as the drag ends.
    Timer { id: snapLater; interval: 0; onTriggered: rail.snapAfterRelease() }
    onLeftPaddingChanged: reanchorLater.restart()
    onRightPaddingChanged: reanchorLater.restart()
    onWidthChanged: reanchorLater.restart()
    Connections {
        target: list
        function onContentXChanged() {
            if (!rail.reanchoring) rail.anchoredOffset = rail.offset()
        }
    }

    RailSnapMemory { id: snapMemory }

    ListView {
        id: list
        objectName: "railList"
        anchors.fill: parent
        orientation: ListView.Horizontal
        // Left to right as written: the inherited layout mirroring turns it
        // round in Persian.
        layoutDirection: Qt.LeftToRight
        reuseItems: true
        clip: false
        spacing: rail.gap
        leftMargin: rail.leftPadding
        rightMargin: rail.rightPadding
        model: rail.itemCount
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        // Keeps a card or two beyond each edge built, so an arrow key always
        // finds the next card to move to.
        cacheBuffer: Math.max(width / 2, 400)

        // Only names its card, which owns its focus: the bare marker, with
        // none of a focus item's own frame, keys and label, for every cell.
        delegate: SectionItemMarker {
            id: cell
            required property int index
            property bool pooled: false
            // Built with its index in place, so the card's bindings are
            // evaluated once and not first for index 0.
            property Item card: null
            property Component builder: rail.itemBuilder
            property bool completed: false
            itemKey: rail.itemKeys[index] !== undefined ? String(rail.itemKeys[index]) : String(index)
            width: card ? card.width : 0
            height: list.height
            // A pooled cell waits off screen for reuse and must not be a
            // focus candidate.
            enabled: !pooled

            function build() {
                if (card) card.destroy()
                card = builder ? builder.createObject(cell, { index: cell.index }) : null
                if (card) card.index = Qt.binding(() => cell.index)
            }
            function report() {
                if (rail.impressionItems && index < rail.impressionItems.length)
                    FocusKit.reportCardBuilt(String(rail.impressionItems[index]), itemKey, index, rail.railId)
            }
            onBuilderChanged: if (completed) build()
            Component.onCompleted: {
                completed = true
                build()
                report()
            }
            ListView.onPooled: pooled = true
            ListView.onReused: { pooled = false; report() }
        }

        onContentXChanged: if (rail.restored && !snapAnimation.running) FocusKit.saveRailOffset(rail.scrollBucket, rail.railId, rail.offset())
        onContentWidthChanged: if (!rail.restored && contentWidth > 0) restoreLater.restart()

        onDragEnded: snapLater.restart()
    }

    function snapAfterRelease() {
        if (!(snapExtent > 0)) return
        const velocity = (rightToLeft ? -1 : 1) * list.horizontalVelocity
        const target = snapMemory.release(lastPointerWasMouse, snapExtent, offset(), velocity,
                                          list.flickDeceleration, maxOffset())
        if (target === undefined) return
        list.cancelFlick()
        snapAnimation.to = FocusKit.railContentX(target, list.originX - list.leftMargin,
                                                 list.originX + list.contentWidth + list.rightMargin - list.width,
                                                 rightToLeft)
        snapAnimation.restart()
    }

    NumberAnimation {
        id: snapAnimation
        target: list
        property: "contentX"
        duration: FocusKit.metrics.scrollMs
        easing.type: Easing.OutCubic
        onStopped: FocusKit.saveRailOffset(rail.scrollBucket, rail.railId, rail.offset())
    }

    // Watches which kind of pointer went down, without taking the press
    // from the cards or the list below.
    Item {
        anchors.fill: parent
        PointHandler {
            acceptedDevices: PointerDevice.Mouse
            onActiveChanged: if (active) { rail.lastPointerWasMouse = true; snapMemory.clear() }
        }
        PointHandler {
            acceptedDevices: PointerDevice.TouchScreen | PointerDevice.TouchPad | PointerDevice.Stylus
            onActiveChanged: if (active) { rail.lastPointerWasMouse = false; snapMemory.clear() }
        }
    }
}
