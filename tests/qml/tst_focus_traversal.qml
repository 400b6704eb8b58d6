import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// Arrow keys move focus by geometry between cards and rails, with real key
// events: left and right stay in a rail, up and down enter the other rail at
// the card last focused there, Persian reverses the rails on screen.
Item {
    id: scene
    width: 900
    height: 700

    property int generation: 0
    readonly property var keys: ["c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"]

    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    component Card: GlassMediaCard {
        property int index: 0
        width: 100
        item: ({ title: "Card " + index, subtitle: "Sub", kind: "song", artSeed: index })
    }

    DpadTraversalPolicy {
        id: policy
        anchors.fill: parent

        Rectangle {
            id: topButton
            objectName: "topButton"
            x: 20
            y: 10
            width: 120
            height: 30
            activeFocusOnTab: true
        }

        HorizontalMediaRail {
            id: railA
            y: 60
            width: parent.width
            height: FocusKit.heightFor(0, Theme.textScale, 100)
            railId: "tst:a" + scene.generation
            leftPadding: 20
            rightPadding: 20
            itemCount: 8
            itemKeys: scene.keys
            itemBuilder: Card {}
        }

        HorizontalMediaRail {
            id: railB
            y: 330
            width: parent.width
            height: FocusKit.heightFor(0, Theme.textScale, 100)
            railId: "tst:b" + scene.generation
            leftPadding: 20
            rightPadding: 20
            itemCount: 8
            itemKeys: scene.keys
            itemBuilder: Card {}
        }

        DpadTabBar {
            id: tabs
            y: 600
            x: 20
            width: 300
            height: 44
            count: 3
            onSelect: (index) => selectedIndex = index
        }
    }

    SignalSpy { id: tapSpy; signalName: "tapped" }

    TestCase {
        name: "FocusTraversal"
        when: windowShown

        function init() {
            scene.generation += 1
            testLanguage.set("en")
            tabs.selectedIndex = 0
            topButton.forceActiveFocus()
        }
        function cleanup() { testLanguage.set("en") }

        function card(rail, i) {
            let c = null
            tryVerify(() => (c = rail.cardAt(i)) !== null)
            return c
        }
        function centreX(item) { return item.mapToItem(scene, item.width / 2, 0).x }
        function focusCard(rail, i) {
            const c = card(rail, i)
            c.forceActiveFocus()
            verify(c.activeFocus)
            return c
        }

        function test_rightAndLeftMoveAlongTheRail() {
            focusCard(railA, 0)
            keyClick(Qt.Key_Right)
            verify(card(railA, 1).activeFocus)
            keyClick(Qt.Key_Right)
            verify(card(railA, 2).activeFocus)
            keyClick(Qt.Key_Left)
            verify(card(railA, 1).activeFocus)
        }

        function test_leavingARailAndComingBackRestoresItsCard() {
            focusCard(railA, 0)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            verify(card(railA, 2).activeFocus)
            // Nothing focused in B yet: its first card, not the one below.
            keyClick(Qt.Key_Down)
            verify(card(railB, 0).activeFocus)
            keyClick(Qt.Key_Right)
            verify(card(railB, 1).activeFocus)
            keyClick(Qt.Key_Up)
            verify(card(railA, 2).activeFocus)
            keyClick(Qt.Key_Down)
            verify(card(railB, 1).activeFocus)
            compare(SectionFocusRegistry.lastItem(railA.railId), "c2")
            compare(SectionFocusRegistry.lastItem(railB.railId), "c1")
        }

        function test_rightAtTheEndStaysInTheRail() {
            focusCard(railA, 0)
            for (let i = 0; i < 7; ++i) keyClick(Qt.Key_Right)
            verify(card(railA, 7).activeFocus)
            keyClick(Qt.Key_Right)
            verify(card(railA, 7).activeFocus)
            // The rail scrolled the focused card into view.
            tryVerify(() => centreX(card(railA, 7)) < scene.width)
        }

        function test_upLeavesTheRailForTheItemAbove() {
            focusCard(railA, 0)
            keyClick(Qt.Key_Up)
            verify(topButton.activeFocus)
            keyClick(Qt.Key_Down)
            verify(card(railA, 0).activeFocus)
        }

        function test_persianReversesLeftAndRight() {
            testLanguage.set("fa")
            waitForRendering(scene)
            const first = focusCard(railA, 0)
            const second = card(railA, 1)
            verify(centreX(second) < centreX(first))
            keyClick(Qt.Key_Left)
            verify(second.activeFocus)
            keyClick(Qt.Key_Right)
            verify(first.activeFocus)
            keyClick(Qt.Key_Right)
            verify(first.activeFocus)
        }

        function test_enterActivatesAndTheFrameFadesIn() {
            const c = focusCard(railA, 0)
            tapSpy.target = c
            tapSpy.clear()
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Left)
            verify(c.activeFocus)
            const frame = findChild(c, "focusFrame")
            verify(c.highlight)
            tryCompare(frame, "opacity", 1)
            keyClick(Qt.Key_Right)
            compare(frame.opacity, 0)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Return)
            compare(tapSpy.count, 1)
        }

        function test_tabBarMovesItsCursorAndSelects() {
            tabs.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(tabs.cursor, 1)
            compare(tabs.selectedIndex, 0)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            compare(tabs.cursor, 2)
            verify(tabs.activeFocus)
            keyClick(Qt.Key_Return)
            compare(tabs.selectedIndex, 2)
            const ring = findChild(tabs, "dpad-tab-bar-cursor")
            verify(ring.visible)
            compare(ring.x, 2 * 100 + 4)
            // Up leaves the bar by geometry.
            keyClick(Qt.Key_Up)
            verify(!tabs.activeFocus)
            verify(!ring.visible)
        }

        function test_tabBarInPersianStartsAtTheRight() {
            testLanguage.set("fa")
            tabs.forceActiveFocus()
            keyClick(Qt.Key_Down)   // a key press makes the user key-driven
            const ring = findChild(tabs, "dpad-tab-bar-cursor")
            verify(ring.visible)
            compare(ring.x, 2 * 100 + 4)
            keyClick(Qt.Key_Left)
            compare(tabs.cursor, 1)
            compare(ring.x, 100 + 4)
        }
    }
}
