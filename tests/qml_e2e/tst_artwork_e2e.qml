import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// Covers fetched from the emulator over TLS, as the service sends them. A cover laid out after it was
// created (a page's cover sized by its column, the player's by its stage) must
// still finish loading: a load that never settles leaves the loading shimmer
// animating, and the window redrawing, for as long as the page is open.
Item {
    id: scene
    width: 600
    height: 400

    Component {
        id: artwork
        ArtworkImage {}
    }

    TestCase {
        name: "ArtworkEndToEnd"
        when: windowShown

        function test_coverSizedAfterCreation_data() {
            return [
                { tag: "square", id: "e2e-square", width: 320, height: 320 },
                { tag: "wide", id: "e2e-wide", width: 480, height: 270 },
                { tag: "tall", id: "e2e-tall", width: 200, height: 300 },
            ]
        }
        function test_coverSizedAfterCreation(data) {
            const art = createTemporaryObject(artwork, scene, { artworkUrl: testEmulator.coverUrl(data.id) })
            verify(art)
            wait(0)
            // Nothing goes out before the layout gives the cover its size.
            compare(String(findChild(art, "artworkImage").source), "")
            compare(art.loading, false)
            art.width = data.width
            art.height = data.height
            tryCompare(art, "showsImage", true, 20000, "the cover never finished loading")
            compare(art.loading, false)
            compare(findChild(art, "artworkShimmer").item, null)
        }

        // A window resized, or a recycled card given another item, while its
        // cover is still on the way.
        function test_coverChangedWhileLoading_data() {
            return [
                { tag: "resized", id: "e2e-resize", side: 300, other: "" },
                { tag: "another address", id: "e2e-first", side: 56, other: "e2e-second" },
            ]
        }
        function test_coverChangedWhileLoading(data) {
            const art = createTemporaryObject(artwork, scene,
                                              { artworkUrl: testEmulator.coverUrl(data.id), width: 56, height: 56 })
            verify(art)
            compare(art.loading, true)
            art.width = data.side
            art.height = data.side
            if (data.other !== "") art.artworkUrl = testEmulator.coverUrl(data.other)
            tryCompare(art, "showsImage", true, 20000, "the cover never finished loading")
            compare(art.loading, false)
            compare(String(findChild(art, "artworkImage").source), testEmulator.coverUrl(data.other !== "" ? data.other : data.id))
        }
    }
}
