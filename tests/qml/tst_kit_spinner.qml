import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// A spinner given a size draws its ring at that size, centred in its box,
// with the stroke its page asks for: nothing of it swings off centre as it
// turns.
Item {
    id: scene
    width: 200
    height: 100

    Rectangle { anchors.fill: parent; color: "black" }
    KitSpinner { id: sized; x: 10; y: 10; width: 32; height: 32; strokeWidth: 2.5; color: "white" }
    KitSpinner { id: natural; x: 100; y: 10; radius: 14; color: "white" }

    TestCase {
        name: "KitSpinner"
        when: windowShown

        // Every inked pixel lies on the ring: between the ring's inner edge
        // and its outer edge, measured from the box's centre.
        function ringBand(spinner, outer, stroke) {
            const image = grabImage(spinner)
            let near = 1e9, far = 0, inked = 0
            for (let y = 0; y < image.height; ++y) {
                for (let x = 0; x < image.width; ++x) {
                    const c = image.pixel(x, y)
                    if (c.r < 0.5) continue
                    ++inked
                    const d = Math.hypot(x + 0.5 - image.width / 2, y + 0.5 - image.height / 2)
                    near = Math.min(near, d)
                    far = Math.max(far, d)
                }
            }
            verify(inked > 20, "the ring drew " + inked + " pixels")
            verify(far <= outer + 0.75, "ink reaches " + far + " from the centre, past " + outer)
            verify(near >= outer - stroke - 0.75, "ink comes within " + near + " of the centre")
        }

        function test_sizedRingFillsItsBox() {
            compare(sized.ringRadius, 16)
            ringBand(sized, 16, 2.5)
        }

        function test_naturalSizeFollowsTheRadius() {
            compare(natural.width, 28)
            compare(natural.ringRadius, 14)
            ringBand(natural, 14, natural.strokeWidth)
        }
    }
}
