import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The player's sleep timer sheet on a controller of its own on the fake
// clock: the tick follows the timer while the sheet stays open.
Item {
    id: scene
    width: 800
    height: 700

    ModalHost { id: host }

    Component {
        id: sleepSheet
        SleepTimerSheet { controller: testPlayback.controller }
    }

    TestCase {
        name: "PlayerSheets"
        when: windowShown

        readonly property var minutes: [0, 15, 30, 45, 60]

        function cleanup() {
            while (ModalController.top) ModalController.dismissTop()
            tryCompare(ModalController, "count", 0)
            testPlayback.controller.cancelSleepTimer()
            testLanguage.set("en")
        }
        function row(m) {
            let found = null
            tryVerify(function () { found = findChild(host, "sleep-timer-" + m); return found !== null && found.visible })
            return found
        }
        // The minutes of the ticked rows.
        function ticked() {
            return minutes.filter(function (m) { return row(m).selected })
        }

        function test_tickFollowsTheTimer_data() {
            return [
                { tag: "English", language: "en", off: "Off", fifteen: "15 minutes" },
                { tag: "Persian", language: "fa", off: "خاموش", fifteen: "15 دقیقه" },
            ]
        }
        function test_tickFollowsTheTimer(data) {
            testLanguage.set(data.language)
            const playback = testPlayback.controller
            playback.setSleepTimerMinutes(30)
            ModalController.showAppSheet(sleepSheet, { properties: {} })
            compare(ticked(), [30])
            compare(row(0).title, data.off)
            compare(row(15).title, data.fifteen)
            tryVerify(function () { return row(30).activeFocus }, 5000, "the ticked row did not take the keys")

            testPlayback.advanceMinutes(29)
            compare(ticked(), [30])
            // The timer ends with the sheet still up: Off is ticked at once.
            testPlayback.advanceMinutes(1)
            verify(!playback.sleepTimerActive)
            compare(ticked(), [0])
            // Set elsewhere: the tick moves, the keys stay where they were.
            playback.setSleepTimerMinutes(45)
            compare(ticked(), [45])
            verify(row(30).activeFocus)
            compare(ModalController.count, 1)
        }

        // A tap restarts the timer from now and closes the sheet.
        function test_tapRestartsTheTimer() {
            const playback = testPlayback.controller
            playback.setSleepTimerMinutes(15)
            testPlayback.advanceMinutes(10)
            ModalController.showAppSheet(sleepSheet, { properties: {} })
            tryVerify(function () { return ModalController.top && ModalController.top.value === 1 })
            mouseClick(row(15))
            tryCompare(ModalController, "count", 0)
            testPlayback.advanceMinutes(14)
            verify(playback.sleepTimerActive, "the timer did not start again from the tap")
            testPlayback.advanceMinutes(1)
            verify(!playback.sleepTimerActive)
        }
    }
}
