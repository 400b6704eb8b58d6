import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The narrow mini player shows its close button while keyboard focus is in
// it, and Enter opens the full player.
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
    }
}
