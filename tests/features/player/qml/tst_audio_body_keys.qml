import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The audio body by keyboard: the lyrics action shows the lines, Enter on a
// line seeks to its time; the bar's overflow menu focuses its first row. A
// hidden player follows no position, so it makes the window redraw for nothing.
Item {
    id: root
    width: 800
    height: 600

    PlayerOverlay {
        id: overlay
        anchors.fill: parent
        focus: true
    }

    TestCase {
        name: "AudioBodyKeys"
        when: windowShown

        function find(name) {
            const stack = [overlay]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.objectName === name) return item
                for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
            }
            return null
        }

        function test_lyricLineSeeksOnEnter() {
            testPlayer.play("sg1", 0)
            tryVerify(() => overlay.model.body === PlayerOverlayModel.Audio && overlay.model.lyrics.length > 0, 5000)
            const toggle = find("player-bar-lyrics")
            tryVerify(() => toggle !== null && toggle.visible, 3000)
            toggle.forceActiveFocus()
            keyClick(Qt.Key_Return)
            const panel = find("lyrics-panel")
            tryVerify(() => panel.visible, 2000)
            panel.forceActiveFocus()
            panel.currentIndex = 2
            const target = overlay.model.lyrics[2].timeMs
            keyClick(Qt.Key_Return)
            tryVerify(() => Math.abs(Playback.positionMs - target) < 1500, 3000)
            // Shown again as artwork for another item.
            testPlayer.play("sg2", 0)
            tryVerify(() => !find("lyrics-panel").visible, 3000)
        }

        // A tap on the track seeks without a scrub; a drag scrubs until it ends.
        function test_tapSeeksWithoutScrubbing() {
            testPlayer.play("sg1", 0)
            tryVerify(() => overlay.model.body === PlayerOverlayModel.Audio, 5000)
            const track = find("seek-bar-track")
            tryVerify(() => track !== null && track.visible && track.width > 0, 3000)
            const bar = track.parent
            startSpy.target = bar
            endSpy.target = bar
            mouseClick(track, track.width * 0.5, track.height / 2)
            tryVerify(() => Math.abs(Playback.displayProgress - 0.5) < 0.1, 3000)
            compare(startSpy.count, 0)
            compare(endSpy.count, 0)
            mousePress(track, track.width * 0.3, track.height / 2)
            for (let d = 1; d <= 5; ++d)
                mouseMove(track, track.width * 0.3 + d * 10, track.height / 2, 10)
            compare(startSpy.count, 1)
            mouseRelease(track, track.width * 0.3 + 50, track.height / 2)
            compare(endSpy.count, 1)
        }
        SignalSpy { id: startSpy; signalName: "scrubStarted" }
        SignalSpy { id: endSpy; signalName: "scrubEnded" }

        // The body goes away under a drag (a film replaces the song): the
        // scrub still ends, or the player would hold progress back for good.
        function test_barRemovedMidDragEndsTheScrub() {
            testPlayer.play("sg1", 0)
            tryVerify(() => overlay.model.body === PlayerOverlayModel.Audio, 5000)
            const track = find("seek-bar-track")
            tryVerify(() => track !== null && track.visible && track.width > 0, 3000)
            mousePress(track, track.width * 0.3, track.height / 2)
            for (let d = 1; d <= 5; ++d)
                mouseMove(track, track.width * 0.3 + d * 10, track.height / 2, 10)
            verify(overlay.model.scrubbing())
            testPlayer.play("mv1", 0)
            tryVerify(() => overlay.model.body === PlayerOverlayModel.Video, 5000)
            const ended = !overlay.model.scrubbing()
            mouseRelease(root, 10, 10)
            verify(ended, "the player still holds a scrub of a bar that is gone")
        }

        function test_hiddenPlayerFollowsNoPosition() {
            testPlayer.play("sg1", 10)
            tryVerify(() => overlay.model.body === PlayerOverlayModel.Audio, 5000)
            const bar = find("seek-bar-track").parent
            tryVerify(() => bar.display > 0, 3000)
            overlay.visible = false
            const held = bar.display
            Playback.seekTo(0.8)
            tryVerify(() => Playback.displayProgress > 0.7, 3000)
            compare(bar.display, held)
            overlay.visible = true
            tryVerify(() => bar.display > 0.7, 3000)
        }
    }
}
