import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The full player by drags, in English and Persian: dragged down far it
// closes, a short drag springs back, and scrubbing the seek bar or dragging
// the lyrics never closes it.
Item {
    id: root
    width: 800
    height: 600

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        PlayerOverlay {
            id: overlay
            anchors.fill: parent
            focus: true
        }
    }

    TestCase {
        name: "PlayerSwipe"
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

        function body() { return find("swipe-dismiss-body") }

        function openPlayer(language) {
            testPlayer.language(language)
            testPlayer.play("sg1", 0)
            testPlayer.open()
            tryVerify(() => overlay.model.body === PlayerOverlayModel.Audio, 5000)
            verify(PlayerOverlayController.isOpen)
        }

        function cleanup() {
            testPlayer.language("en")
            PlayerOverlayController.close()
            tryCompare(body(), "y", 0)
        }

        // A vertical drag from `x, y` by `dy` in steps of 10 pixels, `stepMs`
        // apart on the event clock.
        function drag(item, x, y, dy, stepMs) {
            mousePress(item, x, y)
            for (let d = 10; d <= dy; d += 10) mouseMove(item, x, y + d, stepMs)
            mouseRelease(item, x, y + dy, Qt.LeftButton, Qt.NoModifier, stepMs)
        }

        // The middle of the artwork holds no control.
        function emptySpot() { return { x: overlay.width / 2, y: overlay.height * 0.3 } }

        function dragDownCloses(language) {
            openPlayer(language)
            const p = emptySpot()
            mousePress(overlay, p.x, p.y)
            for (let d = 10; d <= 240; d += 10) mouseMove(overlay, p.x, p.y + d, 40)
            // The page follows the pointer and fades.
            verify(body().y > 150)
            verify(body().opacity < 1)
            mouseRelease(overlay, p.x, p.y + 240, Qt.LeftButton, Qt.NoModifier, 40)
            tryVerify(() => !PlayerOverlayController.isOpen, 3000, "a long drag closes the player")
            // At rest again, so the next opening is not faded.
            compare(body().y, 0)
            compare(body().opacity, 1)
        }
        function test_dragDownCloses() { dragDownCloses("en") }
        function test_dragDownClosesInPersian() { dragDownCloses("fa") }

        function shortDragSpringsBack(language) {
            openPlayer(language)
            const p = emptySpot()
            drag(overlay, p.x, p.y, 60, 60)
            tryCompare(body(), "y", 0)
            verify(PlayerOverlayController.isOpen)
        }
        function test_shortDragSpringsBack() { shortDragSpringsBack("en") }
        function test_shortDragSpringsBackInPersian() { shortDragSpringsBack("fa") }

        function scrubDoesNotClose(language) {
            openPlayer(language)
            const track = find("seek-bar-track")
            tryVerify(() => track !== null && track.visible && track.width > 0, 3000)
            // Across the bar and far down past it: the bar keeps the drag.
            mousePress(track, track.width * 0.2, track.height / 2)
            for (let d = 1; d <= 30; ++d)
                mouseMove(track, track.width * (0.2 + d * 0.02), track.height / 2 + d * 10, 20)
            compare(body().y, 0)
            mouseRelease(track, track.width * 0.8, track.height / 2 + 300, Qt.LeftButton, Qt.NoModifier, 20)
            wait(250)
            verify(PlayerOverlayController.isOpen)
            compare(body().y, 0)
        }
        function test_scrubDoesNotClose() { scrubDoesNotClose("en") }
        function test_scrubDoesNotCloseInPersian() { scrubDoesNotClose("fa") }

        function test_lyricsKeepTheirDrag() {
            openPlayer("en")
            tryVerify(() => overlay.model.lyrics.length > 0, 5000)
            const toggle = find("player-bar-lyrics")
            tryVerify(() => toggle !== null && toggle.visible, 3000)
            mouseClick(toggle)
            const panel = find("lyrics-panel")
            tryVerify(() => panel.visible && panel.height > 0, 3000)
            drag(panel, panel.width / 2, panel.height * 0.2, Math.min(300, panel.height * 0.7), 40)
            wait(250)
            verify(PlayerOverlayController.isOpen)
            compare(body().y, 0)
        }
    }
}
