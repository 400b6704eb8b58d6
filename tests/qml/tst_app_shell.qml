import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The shell walked by keys only: the tab bar and More in the compact layout,
// the sidebar and the content in the wide one, Escape at the root, in both
// languages.
Item {
    id: scene
    width: 500
    height: 700

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        AppShell {
            id: shell
            anchors.fill: parent
            focus: true
            pages: ({ "library": tallPage })
        }
    }

    // A page taller than the window, in one vertical scroll view.
    Component {
        id: tallPage
        Flickable {
            objectName: "tall-page"
            contentHeight: 3000
            Rectangle { width: parent.width; height: 3000; color: "transparent" }
        }
    }

    SignalSpy { id: moreSpy; target: shell.controller; signalName: "moreRequested" }

    TestCase {
        name: "AppShellKeys"
        when: windowShown

        function init() {
            testHistory.reset()
            Navigation.go("/")
            testHistory.attachAppRouter()
            moreSpy.clear()
        }
        function cleanup() {
            testHistory.reset()
            Navigation.go("/")
            testLanguage.set("en")
            scene.width = 500
            while (ModalController.dismissTop()) {}
        }

        function tabBar() { return findChild(shell, "shell-tab-bar") }

        function walkTabs(rightToLeft) {
            Navigation.go("/library")
            compare(shell.controller.selectedTabIndex, 1)
            tabBar().forceActiveFocus()
            verify(tabBar().activeFocus)
            // Towards Explore: right in English, left in Persian.
            keyClick(rightToLeft ? Qt.Key_Left : Qt.Key_Right)
            keyClick(Qt.Key_Return)
            compare(Router.location, "/explore")
            // On to More and open it.
            keyClick(rightToLeft ? Qt.Key_Left : Qt.Key_Right)
            keyClick(rightToLeft ? Qt.Key_Left : Qt.Key_Right)
            keyClick(Qt.Key_Return)
            compare(moreSpy.count, 1)
            while (ModalController.dismissTop()) {}
            // Up leaves the bar for the page; Escape steps back.
            tabBar().forceActiveFocus()
            keyClick(Qt.Key_Up)
            verify(!tabBar().activeFocus)
            keyClick(Qt.Key_Escape)
            compare(Router.location, "/library")
        }

        function test_compactTabBarByKeys() { walkTabs(false) }

        function test_compactTabBarByKeysInPersian() {
            testLanguage.set("fa")
            walkTabs(true)
        }

        function test_wideSidebarAndContent() {
            scene.width = 1280
            tryCompare(findChild(shell, "shell-sidebar"), "visible", true)
            verify(!tabBar().visible || !findChild(shell, "shell-dock").visible)
            const entry = findChild(shell, "nav-sidebar-entry-1")
            entry.control.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(Router.location, "/explore")
            compare(shell.controller.selectedSidebarIndex, 1)
            // A navigation made from the sidebar moves the sidebar's focus on.
            verify(shell.controller.focusGeneration > 0)
        }

        // The sidebar's initial focus follows the active entry: the toggle
        // first when there is one, the account card's first stop on a page
        // outside the three sections; a navigation made by the shell moves
        // the focus to the new entry, not marked provisional.
        function test_sidebarFocusFollowsTheActiveEntry() {
            const navFocus = findChild(shell, "shell-nav-focus")
            scene.width = 1280
            Navigation.go("/library")
            compare(navFocus.activeIndex, 3)
            Navigation.go("/settings")
            compare(navFocus.activeIndex, 4)
            scene.width = 800
            Navigation.go("/library")
            compare(navFocus.activeIndex, 2)
            scene.width = 1280
            tryCompare(findChild(shell, "shell-sidebar"), "labels", true)
            Navigation.go("/")
            findChild(shell, "shell-content").forceActiveFocus()
            shell.controller.selectSidebar(1)
            compare(Router.location, "/explore")
            // The entry's control is read at each look: the entry swaps its
            // labelled row and its icon button as the sidebar's width passes
            // the label width.
            const entry = findChild(shell, "nav-sidebar-entry-1")
            tryVerify(() => entry.control.activeFocus, 5000, "the Explore entry never took the focus")
            verify(!ProvisionalFocus.filled)
        }

        // A drag that scrolls the page down hides the compact tab bar; a
        // drag back to the top shows it again.
        function test_pageDragHidesTheTabBar() {
            Navigation.go("/library")
            const page = findChild(shell, "tall-page")
            verify(page)
            const x = page.width / 2
            mousePress(page, x, 500)
            for (let y = 500; y >= 200; y -= 20) mouseMove(page, x, y)
            mouseRelease(page, x, 200)
            tryCompare(shell.controller, "tabBarMinimized", true)
            tryVerify(() => !page.moving)
            mousePress(page, x, 100)
            for (let y = 100; y <= 600; y += 20) mouseMove(page, x, y)
            mouseRelease(page, x, 600)
            tryCompare(shell.controller, "tabBarMinimized", false)
        }

        // A wheel turned over the page makes it the page followed, as a
        // press does; turning on over it keeps it.
        function test_pageWheelIsFollowed() {
            Navigation.go("/library")
            const page = findChild(shell, "tall-page")
            verify(page)
            mouseWheel(page, page.width / 2, 400, 0, -120)
            compare(shell.scrollWatch.followed, page)
            mouseWheel(page, page.width / 2, 400, 0, -120)
            compare(shell.scrollWatch.followed, page)
            tryVerify(() => page.contentY > 0, 2000, "the wheel scrolled the page")
        }

        // The selected tab is drawn in the theme's navigation colour.
        function test_selectedTabInTheNavigationColour() {
            // The dark theme's navigation colour is not the accent.
            verify(!Qt.colorEqual(Theme.activeNavColor, Theme.accent))
            Navigation.go("/explore")
            const icon = findChild(shell, "shell-tab-icon-2")
            verify(Qt.colorEqual(icon.color, Theme.activeNavColor))
            verify(!Qt.colorEqual(findChild(shell, "shell-tab-icon-1").color, Theme.activeNavColor))
        }

        // The page area takes a drag from the leading edge back one step.
        function test_edgeSwipeStepsBack() {
            scene.width = 800
            Navigation.go("/library")
            const strip = findChild(findChild(shell, "shell-edge-swipe"), "edge-swipe-strip")
            tryCompare(strip, "visible", true)
            const content = findChild(shell, "shell-content")
            const y = content.height / 2
            const x0 = content.mapFromItem(strip, strip.width / 2, 0).x
            mousePress(content, x0, y)
            for (let x = x0; x <= x0 + 500; x += 25) mouseMove(content, x, y)
            mouseRelease(content, x0 + 500, y)
            tryCompare(Router, "location", "/")
        }

        function test_escapeAtTheRootAsksOnce() {
            const toast = findChild(shell, "shell-exit-toast")
            findChild(shell, "shell-content").forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(Router.location, "/")
            verify(toast.visible)
            compare(toast.text, L10n.shellPressBackAgain)
            Navigation.go("/library")
            verify(!toast.visible)
        }

        // A kit toast request shows once, at the top; the exit hint's toast
        // at the bottom keeps out of it.
        function test_kitToastShowsOnce() {
            ChromeToasts.show("Downloading Afterglow")
            const exitToast = findChild(shell, "shell-exit-toast")
            verify(!exitToast.visible)
            let shown = 0
            const stack = [shell]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.objectName === "shell-toast-text" && item.text === "Downloading Afterglow" && item.parent.parent.visible)
                    ++shown
                for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
            }
            compare(shown, 1)
        }

        // Each kind looks its own: information plain, success and error with
        // a mark and an edge of their colours.
        function test_toastKindsLookDifferent() {
            const toast = findChild(shell, "shell-toast")
            const mark = findChild(toast, "shell-toast-mark")
            ChromeToasts.show("Link copied. Open it in Telegram.")
            verify(!mark.visible)
            ChromeToasts.show("Sent to your Telegram", ChromeToasts.Success)
            verify(mark.visible)
            verify(Qt.colorEqual(mark.color, Theme.primary))
            verify(Qt.colorEqual(toast.border.color, Theme.primary))
            ChromeToasts.show("Couldn't open Telegram. Try again.", ChromeToasts.Error)
            verify(mark.visible)
            verify(Qt.colorEqual(mark.color, Theme.error))
            verify(Qt.colorEqual(toast.border.color, Theme.error))
            ChromeToasts.show("Downloading Afterglow")
            verify(!mark.visible)
            toast.dismiss()
        }

        // Kit toasts stand at the top unless asked for the toast's own place
        // at the bottom, clear of the dock.
        function test_toastPlaces() {
            const toast = findChild(shell, "shell-toast")
            ChromeToasts.show("Added to Road")
            compare(toast.y, 72)
            ChromeToasts.show("Added to Road", ChromeToasts.Information, ChromeToasts.Bottom)
            compare(toast.y + toast.height, shell.height - shell.controller.dockClearance - 24)
            ChromeToasts.show("Link copied")
            compare(toast.y, 72)
            toast.dismiss()
        }
    }
}
