import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The gate's failed panel by keys, in its own language: "Retry" has the
// focus, Tab reaches "Continue offline" when a cached configuration allows
// it, Enter runs it, arrows go by what is on screen.
Item {
    id: scene
    width: 800
    height: 600

    Loader {
        id: loader
        anchors.fill: parent
        active: testGate.model !== null
        focus: true
        sourceComponent: BootstrapGate { model: testGate.model; focus: true }
    }

    TestCase {
        name: "BootstrapGateKeys"
        when: windowShown

        function failed(offline, language) {
            testGate.fail(offline, language)
            tryCompare(testGate, "state", "failed")
            tryVerify(() => findChild(loader.item, "gate-retry") !== null)
            return findChild(loader.item, "gate-retry")
        }

        function test_retryOnlyWithoutACachedConfiguration() {
            const retry = failed(false, "en")
            tryVerify(() => retry.activeFocus)
            compare(retry.label, "Retry")
            verify(!findChild(loader.item, "gate-continue-offline").visible)
        }

        function test_tabToContinueOfflineAndRunIt() {
            const retry = failed(true, "de")
            // Not a language of ours: Persian, right to left.
            compare(retry.label, "تلاش دوباره")
            verify(loader.item.LayoutMirroring.enabled)
            tryVerify(() => retry.activeFocus)
            keyClick(Qt.Key_Tab)
            const offline = findChild(loader.item, "gate-continue-offline")
            verify(offline.activeFocus)
            // Retry stands centred above "Continue offline".
            const a = retry.mapToItem(loader.item, retry.width / 2, 0)
            const b = offline.mapToItem(loader.item, offline.width / 2, 0)
            fuzzyCompare(a.x, b.x, 1)
            verify(a.y < b.y)
            keyClick(Qt.Key_Return)
            tryCompare(testGate, "state", "other")
        }

        // An arrow goes to the nearest button on screen that way, else
        // nowhere: "Continue offline" stands below "Retry", none beside it.
        function test_arrowsGoToTheNearestButtonThatWay_data() {
            return [{ tag: "English", language: "en" }, { tag: "Persian", language: "fa" }]
        }
        function test_arrowsGoToTheNearestButtonThatWay(data) {
            const retry = failed(true, data.language)
            const offline = findChild(loader.item, "gate-continue-offline")
            tryVerify(() => retry.activeFocus)
            keyClick(Qt.Key_Right)
            verify(retry.activeFocus, "Right left Retry")
            keyClick(Qt.Key_Left)
            verify(retry.activeFocus, "Left left Retry")
            keyClick(Qt.Key_Down)
            verify(offline.activeFocus, "Down did not reach Continue offline")
            keyClick(Qt.Key_Down)
            verify(offline.activeFocus, "Down went past the last button")
            keyClick(Qt.Key_Up)
            verify(retry.activeFocus, "Up did not come back to Retry")
        }
    }
}
