import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// A section item that is its own focus stop draws the frame while it holds
// the keyboard focus, and only then.
Item {
    id: scene
    width: 300
    height: 120

    SectionFocusItem {
        id: stop
        plain: false
        semanticLabel: "stop"
        width: 80
        height: 40
        Rectangle { width: 80; height: 40; color: "grey" }
    }
    SectionFocusItem {
        id: other
        x: 120
        plain: false
        width: 80
        height: 40
        Rectangle { width: 80; height: 40; color: "grey" }
    }

    TestCase {
        name: "SectionFocusItem"
        when: windowShown

        function frameOf(owner) {
            for (let i = 0; i < owner.children.length; ++i) {
                const child = owner.children[i]
                if (child.item && child.item.shown !== undefined) return child.item
            }
            return null
        }

        function test_theKeyFocusedStopShowsItsFrame() {
            stop.forceActiveFocus()
            keyClick(Qt.Key_Down) // the keyboard is now the input in use
            verify(InputModality.isKeyDriven)
            const frame = frameOf(stop)
            verify(frame !== null)
            tryCompare(frame, "shown", true)
            compare(frame.radius, stop.frameRadius)
            compare(frameOf(other).shown, false)

            other.forceActiveFocus()
            tryCompare(frameOf(other), "shown", true)
            tryCompare(frame, "shown", false)
        }
    }
}
