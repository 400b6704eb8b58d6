import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The leading-edge drag with real mouse moves: the strip only exists while a
// back step exists, a short slow drag springs back, a fast or long one steps
// back in the history, and Persian puts the strip on the right.
Item {
    id: scene
    width: 600
    height: 400

    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    EdgeSwipeBack {
        id: swipe
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            color: "steelblue"
        }
    }

    TestCase {
        name: "EdgeSwipe"
        when: windowShown

        readonly property Item page: findChild(swipe, "edge-swipe-page")
        readonly property Item strip: findChild(swipe, "edge-swipe-strip")
        readonly property bool hasHistoryHook: typeof testHistory !== "undefined"

        function init() {
            testLanguage.set("en")
            swipe.playerOpen = false
            Navigation.go("/")
            if (hasHistoryHook) testHistory.attachAppRouter()
            tryCompare(swipe.model, "progress", 0)
        }
        function cleanup() {
            testLanguage.set("en")
            // Stepping back notifies the swipe; attaching alone does not.
            while (HistoryService.canGoBack) HistoryService.back()
            Navigation.go("/")
        }

        // Later test files expect a history that was never attached.
        function cleanupTestCase() {
            if (hasHistoryHook) testHistory.reset()
        }

        function needHistory() {
            if (!hasHistoryHook)
                skip("the test main offers no hook to attach the history to the router")
        }

        // A drag from `fromX` by `dx` in steps of `step` pixels; `settle`
        // stationary moves before the release bring the release velocity down.
        function drag(fromX, dx, step, settle) {
            const y = scene.height / 2
            mousePress(scene, fromX, y)
            const n = Math.ceil(Math.abs(dx) / step)
            for (let i = 1; i <= n; ++i)
                mouseMove(scene, fromX + dx * i / n, y, -1, Qt.LeftButton)
            for (let j = 0; j < settle; ++j)
                mouseMove(scene, fromX + dx, y, -1, Qt.LeftButton)
            mouseRelease(scene, fromX + dx, y)
        }

        function test_noStripWithoutABackStep() {
            verify(!HistoryService.canGoBack)
            verify(!strip.visible)
            drag(5, 300, 20, 0)
            compare(page.x, 0)
            compare(Router.location, "/")
        }

        function test_noStripWhileThePlayerIsOpen() {
            needHistory()
            Navigation.go("/explore")
            tryVerify(() => strip.visible)
            swipe.playerOpen = true
            verify(!strip.visible)
            drag(5, 300, 20, 0)
            compare(Router.location, "/explore")
        }

        function test_slowShortDragSpringsBack() {
            needHistory()
            Navigation.go("/explore")
            tryVerify(() => strip.visible)
            const y = scene.height / 2
            mousePress(scene, 5, y)
            for (let i = 1; i <= 9; ++i) mouseMove(scene, 5 + 20 * i, y, -1, Qt.LeftButton)
            // The page follows the pointer while the drag lasts.
            verify(page.x > 100)
            verify(swipe.model.progress < 0.35)
            for (let j = 0; j < 12; ++j) mouseMove(scene, 185, y, -1, Qt.LeftButton)
            mouseRelease(scene, 185, y)
            tryCompare(page, "x", 0)
            compare(Router.location, "/explore")
            verify(!swipe.model.pending)
        }

        function test_fastShortDragStepsBack() {
            needHistory()
            Navigation.go("/explore")
            tryVerify(() => strip.visible)
            drag(5, 180, 30, 0)
            tryCompare(Router, "location", "/")
            tryCompare(page, "x", 0)
            verify(!HistoryService.canGoBack)
        }

        function test_slowLongDragStepsBack() {
            needHistory()
            Navigation.go("/explore")
            tryVerify(() => strip.visible)
            drag(5, 260, 20, 12)
            tryCompare(Router, "location", "/")
            tryCompare(page, "x", 0)
        }

        function test_persianStripIsOnTheRight() {
            needHistory()
            testLanguage.set("fa")
            Navigation.go("/explore")
            tryVerify(() => strip.visible)
            compare(strip.x, scene.width - strip.width)
            const y = scene.height / 2
            const x0 = scene.width - 5
            mousePress(scene, x0, y)
            for (let i = 1; i <= 10; ++i) mouseMove(scene, x0 - 25 * i, y, -1, Qt.LeftButton)
            verify(page.x < -100)
            for (let j = 0; j < 12; ++j) mouseMove(scene, x0 - 250, y, -1, Qt.LeftButton)
            mouseRelease(scene, x0 - 250, y)
            tryCompare(Router, "location", "/")
            tryCompare(page, "x", 0)
        }

        function test_dragFromThePageMiddleDoesNothing() {
            needHistory()
            Navigation.go("/explore")
            tryVerify(() => strip.visible)
            drag(200, 300, 30, 0)
            compare(page.x, 0)
            compare(Router.location, "/explore")
        }
    }
}
