import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The shell's sidebar: expanded from desktop widths with its toggle, the
// entry of the current section selected, entries by click and by keys, and
// the leading edge in Persian.
Item {
    id: scene
    width: 1280
    height: 720

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        AppShell {
            id: shell
            anchors.fill: parent
        }
    }
    property Item sidebar: null
    function findSidebar() {
        const stack = [shell]
        while (stack.length > 0) {
            const item = stack.pop()
            if (item.objectName === "shell-sidebar") return item
            for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
        }
        return null
    }

    TestCase {
        name: "ChromeSidebar"
        when: windowShown

        function init() {
            Navigation.go("/settings")
            scene.width = 1280
            scene.sidebar = scene.findSidebar()
            if (!shell.controller.sidebarExpanded) shell.controller.toggleSidebar()
            tryCompare(sidebar, "width", 244)
        }
        function cleanup() {
            testLanguage.set("en")
            scene.width = 1280
        }

        function entry(i) { return findChild(sidebar, "nav-sidebar-entry-" + i) }

        function test_expandedFromDesktopWidthAndToggles() {
            verify(sidebar.expanded)
            verify(sidebar.labels)
            const toggle = findChild(sidebar, "nav-sidebar-toggle")
            verify(toggle)
            compare(toggle.label, "Collapse sidebar")
            mouseClick(toggle)
            verify(!sidebar.expanded)
            tryCompare(sidebar, "width", 96)
            verify(!sidebar.labels)
            const collapsedToggle = findChild(sidebar, "nav-sidebar-toggle")
            compare(collapsedToggle.label, "Expand sidebar")
            mouseClick(collapsedToggle)
            tryCompare(sidebar, "width", 244)
        }

        function test_collapsedBelowDesktopWithoutToggle() {
            scene.width = 900
            verify(!sidebar.expanded)
            verify(!sidebar.toggleAvailable)
            tryCompare(sidebar, "width", 96)
            compare(findChild(sidebar, "nav-sidebar-toggle"), null)
            scene.width = 500
            verify(!sidebar.visible)
        }

        function test_selectionFollowsTheLocation() {
            compare(sidebar.selectedIndex, -1)
            Navigation.go("/")
            compare(sidebar.selectedIndex, 0)
            Navigation.go("/explore/genre/rock")
            compare(sidebar.selectedIndex, 1)
            Navigation.go("/library")
            compare(sidebar.selectedIndex, 2)
            verify(entry(2).selected && !entry(0).selected)
        }

        function test_clickAndKeysSelect() {
            mouseClick(entry(1).control)
            compare(Router.location, "/explore")
            entry(2).control.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(Router.location, "/library")
            // Already there: the location stays (no query is dropped, nothing re-pushed).
            Navigation.go("/library")
            const entries = HistoryService.entries.length
            keyClick(Qt.Key_Space)
            compare(Router.location, "/library")
            compare(HistoryService.entries.length, entries)
        }

        function test_persianStandsOnTheRight() {
            testLanguage.set("fa")
            tryVerify(() => sidebar.mapToItem(scene, 0, 0).x === scene.width - sidebar.width)
            compare(entry(0).label, "خانه")
            const toggle = findChild(sidebar, "nav-sidebar-toggle")
            verify(toggle.mirrored)
            compare(toggle.label, "جمع کردن نوار کناری")
            // The Persian font changes the rows' heights: wait for the new layout.
            tryVerify(function () {
                return entry(1).y === entry(0).y + entry(0).height + ChromeRules.metrics.sidebarEntryGap
            })
            mouseClick(entry(1).control)
            compare(Router.location, "/explore")
        }
    }
}
