import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// A play that failed says so in the mini player as well: the error takes the
// subtitle's line, and screen readers hear it with the pill.
Item {
    width: 400
    height: 120

    GlassMiniPlayer {
        id: mini
        y: 20
        width: 360
        showClose: true
        item: ({ id: "sg1", title: "Afterglow", subtitle: "Nova Rey", artSeed: 3, artworkUrl: "" })
    }

    TestCase {
        name: "MiniPlayerError"
        when: windowShown

        function test_theErrorTakesTheSubtitleLine() {
            const line = findChild(mini, "glass-mini-player-subtitle")
            const pill = findChild(mini, "glass-mini-player-pill")
            compare(line.text, "Nova Rey")
            mini.errorMessage = "audio output initialization failed"
            compare(line.text, "audio output initialization failed")
            compare(pill.Accessible.description, "audio output initialization failed")
            mini.errorMessage = ""
            compare(line.text, "Nova Rey")
        }
    }
}
