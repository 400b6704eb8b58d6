import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// A line height given as a multiple of the font size makes each line that
// many font sizes high, not that many times the font's own line spacing.
Item {
    id: scene
    width: 400
    height: 300

    KitText { id: spaced; width: 300; text: "one\ntwo\nthree"; font.pixelSize: 20; lineHeightFactor: 1.5 }
    KitText { id: plain; y: 150; width: 300; text: "one\ntwo\nthree"; font.pixelSize: 20 }

    TestCase {
        name: "KitText"
        when: windowShown

        function test_lineHeightIsAMultipleOfTheFontSize() {
            compare(spaced.lineCount, 3)
            fuzzyCompare(spaced.contentHeight, 3 * 1.5 * 20, 0.5)
            // The font's own spacing is left alone without a factor.
            verify(plain.contentHeight > 3 * 20 && plain.contentHeight < 3 * 1.5 * 20)
        }
    }
}
