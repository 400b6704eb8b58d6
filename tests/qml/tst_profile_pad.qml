import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The exit-PIN pad by keyboard: the fourth digit submits and clears, a
// rejection stays until the next key, and Persian keeps 1 2 3 on the left
// in Persian digits.
Item {
    id: scene
    width: 500
    height: 600

    Item {
        id: mirror
        anchors.fill: parent
        palette.windowText: Theme.textColor
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        Loader {
            id: loader
            anchors.fill: parent
            focus: true
            sourceComponent: Component {
                PinPad {
                    focus: true
                    pad: PinPadState { purpose: "verify"; message: "Enter the PIN" }
                }
            }
        }
    }

    TestCase {
        name: "ProfilePad"
        when: windowShown

        function cleanup() { testLanguage.set("en") }
        function reload() {
            loader.active = false
            loader.active = true
            loader.item.forceActiveFocus()
        }
        function keyX(name) {
            const key = findChild(loader.item, name)
            return key.mapToItem(scene, 0, 0).x
        }

        function test_fourthDigitSubmitsAndRejectionStays() {
            reload()
            const pad = loader.item.pad
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_3)
            compare(pad.digitCount, 3)
            keyClick(Qt.Key_Backspace)
            compare(pad.digitCount, 2)
            keyClick(Qt.Key_3)
            keyClick(Qt.Key_9)
            tryCompare(pad, "statusText", "Incorrect PIN. Try again.", 5000)
            compare(pad.digitCount, 0)
            const status = findChild(loader.item, "pin-status")
            compare(status.Accessible.role, Accessible.AlertMessage)
            keyClick(Qt.Key_5)
            compare(pad.statusText, "")
            compare(pad.digitCount, 1)
        }

        function test_persianKeepsTheKeypadLeftToRight() {
            testLanguage.set("fa")
            reload()
            verify(keyX("pin-key-1") < keyX("pin-key-3"))
            verify(keyX("pin-key-7") < keyX("pin-key-9"))
            const one = findChild(loader.item, "pin-key-1")
            compare(one.semanticLabel, "رقم \u2068۱\u2069")
            keyClick(Qt.Key_7)
            mouseClick(findChild(loader.item, "pin-key-2"))
            compare(loader.item.pad.digitCount, 2)
        }
    }
}
