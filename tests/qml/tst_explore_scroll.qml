import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The explore page stays while its location changes: scrolling the results by
// a pixel shows the line under the header, and a new search brings the same
// page back to the top with the line hidden until the next scroll.
Item {
    id: scene
    width: 1000
    height: 700

    Item {
        anchors.fill: parent
        palette.windowText: Theme.textColor
        ExploreScreen {
            id: explore
            anchors.fill: parent
        }
    }

    TestCase {
        name: "ExploreScroll"
        when: windowShown

        // The scroll view around the shown results.
        function resultsScroll() {
            const grid = findChild(explore, "explore-results-grid") || findChild(explore, "explore-results-rows")
            for (let p = grid; p; p = p.parent)
                if (p.originY !== undefined && p.contentY !== undefined) return p
            return null
        }

        function test_edgeShowsOnScrollAndANewSearchStartsAtTheTop() {
            const edge = findChild(explore, "explore-scroll-edge")
            verify(edge !== null)
            Router.go("/explore?q=a&tab=tracks")
            tryVerify(() => resultsScroll() !== null, 5000, "results shown")
            const first = resultsScroll()
            compare(edge.opacity, 0)

            first.contentY = first.originY + 1
            tryVerify(() => edge.opacity === 1, 3000, "a scrolled body shows the edge")

            Router.go("/explore?q=ra&tab=tracks")
            tryVerify(() => edge.opacity === 0, 3000, "a new search hides the edge")
            tryVerify(() => resultsScroll() !== null, 5000)
            const second = resultsScroll()
            compare(second.contentY, second.originY)
        }
    }
}
