import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

Item {
    id: scene
    width: 800
    height: 600

    ModalHost { id: host; anchors.fill: parent }

    TestCase {
        name: "DownloadPrompts"
        when: windowShown

        function init() { testPrompts.reset() }
        function cleanup() {
            while (ModalController.top) ModalController.dismissTop()
            tryCompare(ModalController, "count", 0)
        }

        function test_qualitySheetAnswersThePick() {
            testPrompts.askQuality()
            tryCompare(ModalController, "count", 1)
            tryVerify(() => findChild(host, "download-quality-1") !== null)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(testPrompts, "answers", 1)
            compare(testPrompts.picked, "HD - 720p")
            compare(testPrompts.beforeClose, "HD - 720p")
        }

        function test_qualitySheetDismissed() {
            testPrompts.askQuality()
            tryCompare(ModalController, "count", 1)
            keyClick(Qt.Key_Escape)
            tryCompare(testPrompts, "answers", 1)
            compare(testPrompts.picked, "none")
            compare(testPrompts.beforeClose, "")
        }

        function test_methodSheetAnswersThePick() {
            testPrompts.askMethod()
            tryCompare(ModalController, "count", 1)
            tryVerify(() => findChild(host, "method-option-1") !== null)
            const browser = findChild(host, "method-option-1")
            // Clicks land where the sheet stands once it has risen.
            tryVerify(() => ModalController.top && ModalController.top.value === 1)
            mouseClick(browser)
            tryCompare(testPrompts, "answers", 1)
            compare(testPrompts.picked, "1")
        }

        function test_methodSheetDismissed() {
            testPrompts.askMethod()
            tryCompare(ModalController, "count", 1)
            keyClick(Qt.Key_Escape)
            tryCompare(testPrompts, "answers", 1)
            compare(testPrompts.picked, "none")
        }
    }
}
