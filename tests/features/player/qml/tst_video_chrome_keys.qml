import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The video chrome by keyboard on the simulated engine: a hidden chrome
// wakes on an arrow (which it consumes) and gives the focus back to the last
// control; Escape always reaches Back; the episode cards and the skip slot
// keep their sides in Persian.
Item {
    id: root
    width: 900
    height: 560

    Item {
        id: page
        anchors.fill: parent
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        PlayerOverlay {
            id: overlay
            anchors.fill: parent
            focus: true
        }
    }
    ModalHost { anchors.fill: parent }

    TestCase {
        name: "VideoChromeKeys"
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
        function surface() { return find("VideoPlayerSurface") }
        function startVideo(id, seconds) {
            testPlayer.play(id, seconds)
            tryVerify(() => overlay.model.body === PlayerOverlayModel.Video && surface() !== null, 5000)
            overlay.forceActiveFocus()
        }

        function cleanup() {
            testPlayer.language("en")
            testPlayer.accessibleNavigation(false)
        }

        function test_hiddenChromeWakesOnArrowAndRestoresFocus() {
            startVideo("mv1", 5)
            testPlayer.open()
            tryVerify(() => PlayerOverlayController.isOpen)
            const s = surface()
            verify(s.chrome.controlsVisible)
            const leading = find("video-top-bar").children[0]
            leading.forceActiveFocus()
            verify(leading.activeFocus)
            // One tap on the video hides the chrome and moves the focus to the surface.
            mouseClick(s, s.width / 2, s.height / 2)
            tryVerify(() => !s.chrome.controlsVisible, 2000)
            verify(s.activeFocus)
            // The first arrow only reveals the chrome: consumed, focus back on the control.
            keyClick(Qt.Key_Right)
            verify(s.chrome.controlsVisible)
            tryVerify(() => leading.activeFocus, 2000)
            // Escape reaches Back: the player closes.
            keyClick(Qt.Key_Escape)
            tryVerify(() => !PlayerOverlayController.isOpen, 2000)
        }

        function test_accessibleNavigationKeepsChrome() {
            startVideo("mv1", 5)
            const s = surface()
            testPlayer.accessibleNavigation(true)
            verify(s.chrome.accessibleNavigation)
            verify(s.chrome.controlsVisible)
            verify(!s.chrome.autoHideArmed)
        }

        function test_doubleTapSeeksAndLeavesTheChrome_data() {
            return [{ tag: "en ahead", lang: "en", at: 0.75, sign: 1 },
                    { tag: "fa back", lang: "fa", at: 0.25, sign: -1 }]
        }
        function test_doubleTapSeeksAndLeavesTheChrome(data) {
            testPlayer.language(data.lang)
            startVideo("mv1", 120)
            testPlayer.open()
            tryVerify(() => PlayerOverlayController.isOpen)
            const s = surface()
            const target = find("video-surface-tap-target")
            tryVerify(() => Playback.durationMs > 0 && Playback.positionMs > 100000, 5000)
            const shown = s.chrome.controlsVisible
            const before = Playback.displayProgress * Playback.durationMs
            verify(testPlayer.doubleTap(target, target.width * data.at, target.height / 2),
                   "the double-click interval is too short to tap twice inside it")
            // The seek is waiting in the debouncer at once, and no single tap
            // is left waiting to toggle the chrome.
            const moved = Playback.displayProgress * Playback.durationMs - before
            verify(data.sign * moved > 10000, "moved " + moved + " ms")
            verify(!target.toggleDue)
            compare(s.chrome.controlsVisible, shown)
            // A single tap, by contrast, toggles it once the interval is over.
            mouseClick(target, target.width / 2, target.height / 2)
            verify(target.toggleDue)
            tryVerify(() => s.chrome.controlsVisible !== shown, 3000)
        }

        // The next-episode card is the kit's focusable: Return plays the
        // episode, Return with Shift held does nothing.
        function test_episodeCardPlaysOnReturnOnly_data() {
            return [{ tag: "en", lang: "en" }, { tag: "fa", lang: "fa" }]
        }
        function test_episodeCardPlaysOnReturnOnly(data) {
            testPlayer.language(data.lang)
            startVideo("sr1-s1e2", 5)
            tryVerify(() => overlay.model.isEpisode, 3000)
            const next = find("episode-nav-next")
            tryVerify(() => next.visible && next.episode !== undefined, 3000)
            const target = next.episode.id
            next.forceActiveFocus()
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            compare(overlay.model.item.id, "sr1-s1e2")
            compare(overlay.model.body, PlayerOverlayModel.Video)
            keyClick(Qt.Key_Return)
            tryVerify(() => overlay.model.item && overlay.model.item.id === target, 5000)
        }

        // The player's own icon buttons follow the kit: an activate key with
        // a modifier held does nothing.
        function test_transportButtonIgnoresModifiedKeys_data() {
            return [{ tag: "en", lang: "en" }, { tag: "fa", lang: "fa" }]
        }
        function test_transportButtonIgnoresModifiedKeys(data) {
            testPlayer.language(data.lang)
            startVideo("mv1", 5)
            testPlayer.open()
            tryVerify(() => PlayerOverlayController.isOpen)
            const playPause = find("transport-playPause")
            verify(playPause !== null)
            tryVerify(() => Playback.isPlaying, 3000)
            playPause.forceActiveFocus()
            for (const key of [Qt.Key_Space, Qt.Key_Return]) {
                for (const mod of [Qt.ShiftModifier, Qt.ControlModifier, Qt.AltModifier]) {
                    keyClick(key, mod)
                    verify(Playback.isPlaying, "a modified activate key paused")
                }
            }
            keyClick(Qt.Key_Space)
            tryVerify(() => !Playback.isPlaying, 3000)
        }

        function test_mouseBackButtonClosesThePlayer_data() {
            return [{ tag: "en", lang: "en" }, { tag: "fa", lang: "fa" }]
        }
        function test_mouseBackButtonClosesThePlayer(data) {
            testPlayer.language(data.lang)
            startVideo("mv1", 5)
            testPlayer.open()
            tryVerify(() => PlayerOverlayController.isOpen)
            mouseClick(surface(), surface().width / 2, surface().height / 2, Qt.BackButton)
            tryVerify(() => !PlayerOverlayController.isOpen, 2000)
        }

        function test_persianKeepsCardsLeftToRightAndSlotAtTheEnd() {
            testPlayer.language("fa")
            startVideo("sr1-s1e2", 5)
            tryVerify(() => overlay.model.isEpisode, 3000)
            const previous = find("episode-nav-previous")
            const next = find("episode-nav-next")
            tryVerify(() => previous.visible && next.visible, 3000)
            verify(previous.mapToItem(root, 0, 0).x < next.mapToItem(root, 0, 0).x)
            verify(previous.mapToItem(root, 0, 0).x < root.width / 2)
            // Inside the intro: the skip slot stands at the end edge, the left in Persian.
            const slot = find("video-skip-slot")
            tryVerify(() => slot.visible && slot.width > 0, 3000)
            verify(slot.mapToItem(root, 0, 0).x < root.width / 2)
            testPlayer.language("en")
            tryVerify(() => slot.mapToItem(root, 0, 0).x > root.width / 2, 2000)
        }

        function test_overflowMenuEscapeReturnsToAnchor() {
            startVideo("mv1", 5)
            const s = surface()
            testPlayer.accessibleNavigation(true)
            const anchor = find("player-bar-overflow")
            verify(anchor !== null && anchor.visible)
            anchor.forceActiveFocus()
            keyClick(Qt.Key_Space)
            const menu = find("video-top-bar").overflowMenu
            tryVerify(() => menu && menu.isOpen, 2000)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !menu.isOpen, 2000)
            tryVerify(() => anchor.activeFocus, 2000)
        }

        function test_muteButtonKeyboardOpensVolumeSheet() {
            startVideo("mv1", 5)
            testPlayer.accessibleNavigation(true)
            const mute = find("player-bar-mute")
            verify(mute !== null && mute.visible)
            const before = ModalController.count
            const muted = Playback.isMuted
            mute.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryVerify(() => ModalController.count === before + 1, 2000)
            compare(Playback.isMuted, muted)
            ModalController.dismissTop()
            tryVerify(() => ModalController.count === before, 2000)
            mouseClick(mute)
            tryVerify(() => Playback.isMuted !== muted, 2000)
            mouseClick(mute)
        }

        function test_transportRowStaysLeftToRightInPersian() {
            testPlayer.language("fa")
            startVideo("mv1", 5)
            const s = surface()
            testPlayer.accessibleNavigation(true)
            const rewind = find("transport-rewind")
            const play = find("transport-playPause")
            tryVerify(() => rewind !== null && play !== null)
            tryVerify(() => rewind.mapToItem(root, 0, 0).x < play.mapToItem(root, 0, 0).x, 2000)
            rewind.forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(play.activeFocus)
        }

        // The title and the line under it keep one side whatever script the
        // line is written in (a year and a genre from the catalogue read left
        // to right).
        function test_titleLinesShareTheirSideInPersian() {
            testPlayer.language("fa")
            startVideo("mv1", 5)
            const line1 = find("video-title-line1")
            const line2 = find("video-title-line2")
            tryVerify(() => line1 !== null && line2 !== null && line2.visible && line2.text !== "")
            compare(line1.effectiveHorizontalAlignment, Text.AlignRight)
            compare(line2.effectiveHorizontalAlignment, Text.AlignRight)
        }
    }
}
