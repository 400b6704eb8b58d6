import QtQuick
import QtTest
import Velnoria.Core

// Arrow keys move through a row in reading order, read in the direction of the
// language, with real key events delivered to the focused item.
Item {
    id: scene
    width: 400
    height: 200

    component FocusRow: Row {
        id: rowRoot
        property int current: 0
        // null: follow the language; true/false: a fixed direction.
        property var fixedRightToLeft: null
        spacing: 10
        Repeater {
            model: 3
            Rectangle {
                required property int index
                objectName: "cell" + index
                width: 50
                height: 30
                focus: index === rowRoot.current
                Keys.onPressed: event => {
                    const step = rowRoot.fixedRightToLeft === null
                            ? DpadKeys.readingStep(event.key)
                            : DpadKeys.readingStepIn(event.key, rowRoot.fixedRightToLeft)
                    if (step === 0) return
                    rowRoot.current = Math.max(0, Math.min(2, rowRoot.current + step))
                    event.accepted = true
                }
            }
        }
        function cell(i) { return children[i] }
    }

    // Mirrored with the language, as every page is.
    FocusScope {
        id: mirroredScope
        width: parent.width
        height: 40
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        FocusRow { id: mirrored; anchors.left: parent.left; anchors.right: parent.right }
    }

    // Never mirrored (like the transport row), but still in a Persian interface.
    FocusScope {
        id: fixedScope
        y: 60
        width: parent.width
        height: 40
        FocusRow { id: fixed }
    }

    MouseArea { id: pointerArea; y: 120; width: 100; height: 50 }

    TestCase {
        name: "DpadFocus"
        when: windowShown

        function init() {
            mirrored.current = 0
            fixed.current = 0
            mirrored.fixedRightToLeft = null
            fixed.fixedRightToLeft = null
        }
        function cleanup() { testLanguage.set("en") }

        function focusOn(scope) {
            scope.forceActiveFocus()
            verify(scope.activeFocus)
        }
        function centreX(item) { return item.mapToItem(scene, item.width / 2, 0).x }

        function test_englishRightMovesForward() {
            testLanguage.set("en")
            focusOn(mirroredScope)
            keyClick(Qt.Key_Right)
            compare(mirrored.current, 1)
            verify(centreX(mirrored.cell(1)) > centreX(mirrored.cell(0)))
            keyClick(Qt.Key_Left)
            compare(mirrored.current, 0)
            keyClick(Qt.Key_Up)
            compare(mirrored.current, 0)
        }

        function test_persianLeftMovesToTheNextItemOfAMirroredRow() {
            testLanguage.set("fa")
            focusOn(mirroredScope)
            keyClick(Qt.Key_Left)
            compare(mirrored.current, 1)
            verify(mirrored.cell(1).activeFocus)
            // The next item in reading order is drawn to the left in Persian.
            verify(centreX(mirrored.cell(1)) < centreX(mirrored.cell(0)))
            keyClick(Qt.Key_Right)
            compare(mirrored.current, 0)
        }

        function test_persianLeftMovesToTheItemOnTheRightOfAnUnmirroredRow() {
            testLanguage.set("fa")
            focusOn(fixedScope)
            const before = centreX(fixed.cell(0))
            keyClick(Qt.Key_Left)
            compare(fixed.current, 1)
            verify(fixed.cell(1).activeFocus)
            verify(centreX(fixed.cell(1)) > before)
        }

        function test_anUnmirroredRowCanAskInItsOwnDirection() {
            testLanguage.set("fa")
            fixed.fixedRightToLeft = false
            focusOn(fixedScope)
            keyClick(Qt.Key_Right)
            compare(fixed.current, 1)
            verify(centreX(fixed.cell(1)) > centreX(fixed.cell(0)))
        }

        function test_activationKeys() {
            verify(DpadKeys.isActivateKey(Qt.Key_Return))
            verify(DpadKeys.isActivateKey(Qt.Key_Enter))
            verify(DpadKeys.isActivateKey(Qt.Key_Space))
            verify(!DpadKeys.isActivateKey(Qt.Key_Tab))
            verify(!DpadKeys.isActivateKey(Qt.Key_Left))
        }

        function test_modalityFollowsTheLastInput() {
            focusOn(mirroredScope)
            mouseClick(pointerArea)
            verify(!InputModality.isKeyDriven)
            verify(!InputModality.dpadPlacementAllowed)
            keyClick(Qt.Key_Down)
            verify(InputModality.isKeyDriven)
            verify(InputModality.dpadPlacementAllowed)
            mouseClick(pointerArea)
            verify(!InputModality.isKeyDriven)
            compare(FormFactorScope.minTapTarget, 44)
            compare(Theme.minTapTarget, 44)
        }
    }
}
