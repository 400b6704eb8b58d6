import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// Focus placed without a key press: a page focuses its first focus stop, a
// page the user comes back to focuses the card they left, the sidebar's
// active entry is focused provisionally at start-up until the next key press,
// and a page's scroll position is kept for its location.
Item {
    id: scene
    width: 900
    height: 700

    property int generation: 0
    readonly property var keys: ["c0", "c1", "c2", "c3", "c4", "c5"]

    component Card: GlassMediaCard {
        property int index: 0
        width: 100
        item: ({ title: "Card " + index, subtitle: "Sub", kind: "song", artSeed: index })
    }

    component Stop: Rectangle {
        width: 120
        height: 30
        activeFocusOnTab: true
        color: activeFocus ? "steelblue" : "gray"
    }

    // A navigator with two pages: the rails page and a page opened above it.
    Component {
        id: navigatorComponent
        DpadTraversalPolicy {
            id: policy
            property bool detailOpen: false
            readonly property alias home: home
            readonly property alias railA: railA
            readonly property alias railB: railB
            readonly property alias detailButton: detailButton
            width: scene.width
            height: scene.height

            Item {
                id: host
                anchors.fill: parent

                Item {
                    anchors.fill: parent
                    visible: !policy.detailOpen
                    DpadInitialFocus {
                        id: home
                        anchors.fill: parent
                        routeKey: "tst-home" + scene.generation
                        current: !policy.detailOpen
                        navigator: host
                        Column {
                            width: parent.width
                            spacing: 20
                            HorizontalMediaRail {
                                id: railA
                                width: parent.width
                                height: FocusKit.heightFor(0, Theme.textScale, 100)
                                railId: "tst-init:a" + scene.generation
                                routeKey: home.routeKey
                                leftPadding: 20
                                rightPadding: 20
                                itemCount: scene.keys.length
                                itemKeys: scene.keys
                                itemBuilder: Card {}
                            }
                            HorizontalMediaRail {
                                id: railB
                                width: parent.width
                                height: FocusKit.heightFor(0, Theme.textScale, 100)
                                railId: "tst-init:b" + scene.generation
                                routeKey: home.routeKey
                                leftPadding: 20
                                rightPadding: 20
                                itemCount: scene.keys.length
                                itemKeys: scene.keys
                                itemBuilder: Card {}
                            }
                        }
                    }
                }
                Item {
                    anchors.fill: parent
                    visible: policy.detailOpen
                    DpadInitialFocus {
                        anchors.fill: parent
                        routeKey: "tst-detail" + scene.generation
                        current: policy.detailOpen
                        navigator: host
                        Stop { id: detailButton; x: 40; y: 40 }
                    }
                }
            }
        }
    }

    Component {
        id: sidebarComponent
        DpadNavInitialFocus {
            id: nav
            property alias entries: repeater
            width: 160
            height: 200
            activeIndex: 1
            activeId: "explore"
            Column {
                spacing: 8
                Repeater {
                    id: repeater
                    model: 3
                    Stop {}
                }
            }
        }
    }

    // The sidebar beside the scope of the pages, which holds nothing that
    // takes focus yet.
    Component {
        id: shellComponent
        Item {
            property alias nav: nav
            property alias pages: pages
            width: scene.width
            height: 300
            DpadNavInitialFocus {
                id: nav
                property alias entries: navEntries
                width: 160
                height: 200
                pages: pages
                activeIndex: 0
                activeId: "home"
                Column {
                    spacing: 8
                    Repeater {
                        id: navEntries
                        model: 3
                        Stop {}
                    }
                }
            }
            FocusScope {
                id: pages
                x: 200
                width: 300
                height: 300
                focus: true
            }
        }
    }
    // A page's control that claims its scope's focus when it is made.
    Component {
        id: ownFocusComponent
        Stop { focus: true }
    }

    Component {
        id: pageComponent
        DpadInitialFocus {
            property alias first: first
            x: 200
            width: 300
            height: 300
            Column {
                spacing: 8
                Stop { id: first }
                Stop {}
            }
        }
    }

    Component {
        id: scrollPageComponent
        Flickable {
            id: flick
            property alias memory: memory
            width: 300
            height: 200
            contentHeight: 2000
            ScrollMemory {
                id: memory
                flickable: flick
                location: "/tst-scroll-memory" + scene.generation
            }
            Rectangle { width: 300; height: 2000; color: "gray" }
        }
    }

    // A list whose header grows after the offset came back: the list keeps
    // its rows where they are and moves its origin instead.
    property real headerHeight: 20
    Component {
        id: growingListComponent
        ListView {
            id: list
            property alias memory: listMemory
            readonly property real offset: contentY - originY
            width: 300
            // Laid out by its page after it was made, as a page's list is.
            height: 0
            Component.onCompleted: height = 200
            model: 60
            header: Item { width: 300; height: scene.headerHeight }
            delegate: Rectangle { width: 300; height: 40; color: "gray" }
            ScrollMemory {
                id: listMemory
                flickable: list
                location: "/tst-scroll-hold" + scene.generation
                key: "list"
            }
        }
    }

    // A view whose content stands short for a while after the offset came
    // back (a list correcting its estimate of rows still being built off the
    // frame) and that pushes itself back to its end, as a list does.
    property real shortContent: 2000
    Component {
        id: shrinkingComponent
        Flickable {
            id: shrinking
            property alias memory: shrinkingMemory
            width: 300
            height: 0
            Component.onCompleted: height = 200
            contentHeight: scene.shortContent
            onContentHeightChanged: if (contentY > contentHeight - height) contentY = Math.max(0, contentHeight - height)
            ScrollMemory {
                id: shrinkingMemory
                flickable: shrinking
                location: "/tst-scroll-shrinking" + scene.generation
            }
        }
    }

    TestCase {
        name: "InitialFocus"
        when: windowShown

        function init() {
            scene.generation += 1
            ProvisionalFocus.clearProvisional()
        }

        function card(rail, i) {
            let c = null
            tryVerify(() => (c = rail.cardAt(i)) !== null)
            return c
        }

        // The test window takes the key and becomes key-driven.
        function driveWithKeys() {
            keyClick(Qt.Key_Shift)
            tryVerify(() => InputModality.dpadPlacementAllowed)
        }

        function test_firstFocusableIsFocusedWhenKeysDrive() {
            driveWithKeys()
            const nav = createTemporaryObject(navigatorComponent, scene)
            tryVerify(() => card(nav.railA, 0).activeFocus)
            keyClick(Qt.Key_Right)
            verify(card(nav.railA, 1).activeFocus)
        }

        function test_rememberedCardIsRestoredWhenThePageIsCurrentAgain() {
            driveWithKeys()
            const nav = createTemporaryObject(navigatorComponent, scene)
            tryVerify(() => card(nav.railA, 0).activeFocus)
            keyClick(Qt.Key_Down)
            verify(card(nav.railB, 0).activeFocus)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            verify(card(nav.railB, 2).activeFocus)
            compare(SectionFocusRegistry.lastSection(nav.home.routeKey), nav.railB.railId)

            nav.detailOpen = true
            tryVerify(() => nav.detailButton.activeFocus)
            nav.detailOpen = false
            tryVerify(() => card(nav.railB, 2).activeFocus)
            verify(!nav.detailButton.activeFocus)
        }

        function test_pointerUserStillGetsFirstFocusable() {
            mouseClick(scene, scene.width - 5, scene.height - 5)
            tryVerify(() => !InputModality.isKeyDriven)
            const page = createTemporaryObject(pageComponent, scene)
            tryVerify(() => page.first.activeFocus)
        }

        function test_provisionalSidebarFocusEndsWithTheNextKeyPress() {
            const nav = createTemporaryObject(sidebarComponent, scene)
            const entry = nav.entries.itemAt(1)
            tryVerify(() => entry.activeFocus)
            verify(ProvisionalFocus.filled)
            compare(ProvisionalFocus.item, entry)
            keyClick(Qt.Key_Shift)
            tryVerify(() => !ProvisionalFocus.filled)
            verify(entry.activeFocus)
        }

        function test_pagePlacementTakesOverProvisionalFocus() {
            const nav = createTemporaryObject(sidebarComponent, scene)
            tryVerify(() => ProvisionalFocus.filled)
            const page = createTemporaryObject(pageComponent, scene)
            tryVerify(() => page.first.activeFocus)
            verify(!ProvisionalFocus.filled)
            verify(!nav.entries.itemAt(1).activeFocus)
        }

        // A page that asks for focus by its own `focus: true`, once its
        // content arrives, takes it from the provisional entry.
        function test_pagesOwnFocusTakesOverProvisionalFocus() {
            const shell = createTemporaryObject(shellComponent, scene)
            tryVerify(() => shell.nav.entries.itemAt(0).activeFocus && ProvisionalFocus.filled)
            const control = createTemporaryObject(ownFocusComponent, shell.pages)
            tryVerify(() => control.activeFocus, 2000, "the page's own focus never took over")
            verify(!ProvisionalFocus.filled)
        }

        // While the entry's focus is provisional it follows the active
        // entry, still provisional.
        function test_provisionalFocusFollowsTheActiveEntry() {
            const shell = createTemporaryObject(shellComponent, scene)
            tryVerify(() => shell.nav.entries.itemAt(0).activeFocus && ProvisionalFocus.filled)
            shell.nav.activeIndex = 2
            tryVerify(() => shell.nav.entries.itemAt(2).activeFocus, 2000, "the focus stayed on the old entry")
            compare(ProvisionalFocus.item, shell.nav.entries.itemAt(2))
        }

        function test_activeEntryFollowsButNotWhileWorkingInTheSidebar() {
            const nav = createTemporaryObject(sidebarComponent, scene)
            tryVerify(() => nav.entries.itemAt(1).activeFocus)
            // Focus is on a page when the active entry changes.
            const page = createTemporaryObject(pageComponent, scene)
            tryVerify(() => page.first.activeFocus)
            nav.activeIndex = 2
            nav.activeId = "library"
            tryVerify(() => nav.entries.itemAt(2).activeFocus)
            verify(!ProvisionalFocus.filled)
            // The user is in the sidebar: a change of entry leaves focus alone.
            nav.entries.itemAt(0).forceActiveFocus()
            nav.activeIndex = 1
            nav.activeId = "explore"
            nav.requestFocus(false)
            verify(nav.entries.itemAt(0).activeFocus)
        }

        function test_activeIndexBeyondTheEntriesDoesNothing() {
            const nav = createTemporaryObject(sidebarComponent, scene, { activeIndex: 7 })
            const page = createTemporaryObject(pageComponent, scene)
            tryVerify(() => page.first.activeFocus)
            verify(!ProvisionalFocus.filled)
        }

        function test_scrollPositionIsKeptForTheLocation() {
            let page = createTemporaryObject(scrollPageComponent, scene)
            tryVerify(() => page.memory.restored)
            page.contentY = 640
            page.destroy()
            const again = createTemporaryObject(scrollPageComponent, scene)
            tryCompare(again, "contentY", 640)
        }

        // Back at the offset while what lies above it settles; once someone
        // else has moved the view, that place stays.
        function test_offsetIsHeldWhileTheContentAboveSettles() {
            scene.headerHeight = 20
            const first = createTemporaryObject(growingListComponent, scene)
            tryVerify(() => first.memory.restored)
            first.contentY = first.originY + 640
            first.destroy()
            const list = createTemporaryObject(growingListComponent, scene)
            tryVerify(() => list.memory.restored)
            compare(list.offset, 640)
            scene.headerHeight = 300
            tryVerify(() => list.originY < -299)
            compare(list.offset, 640)
            list.contentY = list.originY + 100
            scene.headerHeight = 20
            tryVerify(() => list.originY > -21)
            verify(Math.abs(list.offset - 100) > 1, "the view went back to the offset after it was moved")
        }

        // Content that shrinks under the held offset pushes the view back to
        // its end; nobody chose that place, and the offset comes back as the
        // content grows again, step by step.
        function test_offsetComesBackAfterTheContentShrankUnderIt() {
            scene.shortContent = 2000
            const first = createTemporaryObject(shrinkingComponent, scene)
            tryVerify(() => first.memory.restored)
            first.contentY = 1600
            first.destroy()
            const view = createTemporaryObject(shrinkingComponent, scene)
            tryVerify(() => view.memory.restored)
            compare(view.contentY, 1600)
            scene.shortContent = 600
            compare(view.contentY, 400)
            scene.shortContent = 1200
            compare(view.contentY, 400)
            scene.shortContent = 2400
            tryCompare(view, "contentY", 1600)
        }
    }
}
