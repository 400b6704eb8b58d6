import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The television layout, with the form factor set the way a television
// host's detector would: the overscan padding on the page background, the
// larger text, and the video that covers the padding while the gate allows;
// off a television nothing of it shows.
Item {
    id: scene
    width: 960
    height: 540

    TvDensity {
        id: density
        width: 1920
        height: 1080
        KitText {
            id: label
            objectName: "tv-sample-text"
            text: "Afterglow"
            font.pixelSize: 14 * Theme.textScale
        }
        TvOverscanBleed {
            id: bleed
            anchors.fill: parent
            Rectangle { id: picture; anchors.fill: parent; color: "black" }
        }
    }

    TestCase {
        name: "TvLayout"
        when: windowShown

        function content() { return findChild(density, "tv-density-content") }
        function background() { return findChild(density, "tv-density-background") }

        function cleanup() {
            testFormFactor.setTv(false)
            FormFactorScope.overscanBleedEnabled = true
        }

        function test_desktopIsUntouched() {
            verify(!FormFactorScope.isTv)
            compare(content().x, 0)
            compare(content().y, 0)
            compare(content().width, 1920)
            compare(content().height, 1080)
            verify(!background().visible)
            compare(Theme.textScale, 1)
            compare(label.font.pixelSize, 14)
            compare(picture.width, 1920)
            compare(picture.mapToItem(density, 0, 0).x, 0)
        }

        function test_televisionPadsScalesAndBleeds() {
            testFormFactor.setTv(true)
            // Pages see the screen less 96 x 54, inside the padding.
            compare(content().x, 48)
            compare(content().y, 27)
            compare(density.contentWidth, 1824)
            compare(density.contentHeight, 1026)
            verify(background().visible)
            verify(Qt.colorEqual(background().color, Theme.background))
            compare(Theme.textScale, 1.3)
            compare(label.font.pixelSize, Math.round(14 * 1.3))
            // The picture covers the whole screen, padding included.
            const origin = picture.mapToItem(density, 0, 0)
            compare(origin.x, 0)
            compare(origin.y, 0)
            compare(picture.width, 1920)
            compare(picture.height, 1080)
            // Closed by the gate, it keeps to the page.
            FormFactorScope.overscanBleedEnabled = false
            compare(picture.mapToItem(density, 0, 0).x, 48)
            compare(picture.width, 1824)
            compare(picture.height, 1026)
        }

        function test_smallScreenGivesZeroNotNegative() {
            testFormFactor.setTv(true)
            density.width = 90
            density.height = 40
            compare(density.contentWidth, 0)
            compare(density.contentHeight, 0)
            density.width = 1920
            density.height = 1080
        }
    }
}
