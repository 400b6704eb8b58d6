import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The television layout, with the form factor set the way a television
// host's detector would: the overscan padding on the page background, the
// larger text (every text of a real page, with no multiplier of its own),
// and the video that covers the padding while the gate allows; off a
// television nothing of it shows.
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
            font.pixelSize: 14
        }
        CountBadge { id: badge; y: 40; count: 7 }
        TvOverscanBleed {
            id: bleed
            anchors.fill: parent
            Rectangle { id: picture; anchors.fill: parent; color: "black" }
        }
    }

    // A real page inside the television layout, as the root view holds it.
    TvDensity {
        id: pageDensity
        x: 1920
        width: 1920
        height: 1080
        palette.windowText: Theme.textColor
        Loader {
            id: page
            anchors.fill: parent
            active: false
            sourceComponent: SettingsScreen {}
        }
    }

    VideoTitleBlock {
        id: titleBlock
        y: 1100
        width: 400
        line1: "Afterglow"
        line2: "2021 · Drama"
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

        function test_videoTitleBlockHoldsItsLines() {
            for (const tv of [false, true]) {
                testFormFactor.setTv(tv)
                const second = findChild(titleBlock, "video-title-line2")
                const bottom = second.mapToItem(titleBlock, 0, second.height).y
                verify(bottom <= titleBlock.height, "tv " + tv + ": " + bottom + " > " + titleBlock.height)
            }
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

        // A count badge keeps its size on a television too.
        function test_countBadgeNeverScales() {
            testFormFactor.setTv(true)
            compare(Theme.textScale, 1.3)
            compare(findChild(badge, "countText").font.pixelSize, 11)
            compare(badge.width, 18)
            compare(badge.height, 18)
        }

        // Every text item under `root`: anything with a font and a text.
        function textsOf(root) {
            const out = []
            const walk = (item) => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.font !== undefined && typeof child.text === "string") out.push(child)
                    walk(child)
                }
            }
            walk(root)
            return out
        }
        // In pixels; a font sized in points reads as its pixels, cut to a
        // whole number, so a scaled size is met within one pixel.
        function sizeOf(text) { return text.font.pixelSize }

        function test_everyTextOfAPageFollowsTheScale() {
            page.active = true
            tryVerify(() => page.status === Loader.Ready)
            waitForRendering(page.item)
            const texts = textsOf(page.item)
            verify(texts.length > 20, "the page shows " + texts.length + " texts")
            const desktop = texts.map((t) => ({ text: t, size: sizeOf(t) }))

            testFormFactor.setTv(true)
            verify(FormFactorScope.isTv)
            for (const d of desktop) {
                fuzzyCompare(sizeOf(d.text), d.size * 1.3, 0.99,
                             "\"" + d.text.text + "\" (" + d.text.objectName + ") follows the television scale")
            }
            // A size a binding gives later is scaled too.
            const first = desktop[0].text
            const own = desktop[0].size
            first.font.pixelSize = 20
            compare(first.font.pixelSize, 26)
            first.font.bold = !first.font.bold
            compare(first.font.pixelSize, 26)

            testFormFactor.setTv(false)
            compare(first.font.pixelSize, 20)
            first.font.pixelSize = own
            for (const d of desktop)
                compare(sizeOf(d.text), d.size, "\"" + d.text.text + "\" is back at its desktop size")
            page.active = false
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
