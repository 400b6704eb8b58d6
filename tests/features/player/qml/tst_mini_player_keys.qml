import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The narrow mini player shows its close button while keyboard focus is in
// it, and Enter opens the full player; its three stops stay reachable by
// Tab, Shift+Tab and the arrows (mirrored in Persian) whichever held focus.
Item {
    id: root
    width: 400
    height: 200

    Item {
        id: before
        width: 10
        height: 10
        activeFocusOnTab: true
    }
    GlassMiniPlayer {
        id: mini
        y: 40
        width: 360
        showClose: false
        item: ({ id: "sg1", title: "Afterglow", subtitle: "Nova Rey", artSeed: 3, artworkUrl: "" })
    }
    Item {
        id: after
        y: 100
        width: 10
        height: 10
        activeFocusOnTab: true
    }
    SignalSpy { id: opened; target: mini; signalName: "open" }

    TestCase {
        name: "MiniPlayerKeys"
        when: windowShown

        function test_tabShowsCloseAndEnterOpens() {
            const close = findChild(mini, "glass-mini-player-close")
            verify(!close.visible)
            before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(mini.activeFocus)
            verify(close.visible)
            keyClick(Qt.Key_Return)
            compare(opened.count, 1)
            before.forceActiveFocus()
            verify(!close.visible)
        }
    
        function cleanup() {
            before.forceActiveFocus()
            mini.LayoutMirroring.enabled = false
            opened.clear()
        }

        function test_everyStopStaysReachable_data() {
            return [{ tag: "left to right", mirrored: false }, { tag: "right to left", mirrored: true }]
        }
        function test_everyStopStaysReachable(data) {
            mini.LayoutMirroring.enabled = data.mirrored
            mini.LayoutMirroring.childrenInherit = true
            const pill = findChild(mini, "glass-mini-player-pill")
            const toggle = findChild(mini, "glass-mini-player-toggle")
            const close = findChild(mini, "glass-mini-player-close")
            const forward = data.mirrored ? Qt.Key_Left : Qt.Key_Right
            const back = data.mirrored ? Qt.Key_Right : Qt.Key_Left
            before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(pill.activeFocus, "Tab enters at the pill")
            keyClick(Qt.Key_Tab)
            verify(toggle.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(close.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(after.activeFocus)
            // Back in after play/pause held focus: every stop is met again
            // (close shows only while focus is inside).
            keyClick(Qt.Key_Backtab)
            verify(toggle.activeFocus)
            keyClick(Qt.Key_Backtab)
            verify(pill.activeFocus)
            keyClick(Qt.Key_Backtab)
            verify(before.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(pill.activeFocus, "the pill is met again after play/pause had focus")
            // The arrows walk the row the way it is drawn.
            keyClick(forward)
            verify(toggle.activeFocus)
            keyClick(forward)
            verify(close.activeFocus)
            keyClick(back)
            verify(toggle.activeFocus)
            keyClick(back)
            verify(pill.activeFocus)
            keyClick(Qt.Key_Return)
            compare(opened.count, 1)
        }
    }
}
