import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The gate's failed panel by keys, in its own language: "Retry" has the
// focus, Tab reaches "Continue offline" when a cached configuration allows
// it, Enter runs it.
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
    }
}
