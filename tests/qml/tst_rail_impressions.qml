import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// The cards a rail builds reach the impression sampler with their kind,
// their position and the rail's id, on the home page, on an explore rail and
// on a detail page's rail ("Fans also like").
Item {
    id: scene
    width: 1280
    height: 800

    readonly property var films: [
        { id: "m1", title: "One", subtitle: "2019", kind: "movie", artSeed: 0 },
        { id: "s2", title: "Two", subtitle: "Band", kind: "song", artSeed: 1 },
        { id: "p3", title: "Three", subtitle: "Show", kind: "podcast", artSeed: 2 }
    ]

    Loader {
        id: explore
        active: false
        width: scene.width
        sourceComponent: ExploreRailBlock {
            railId: "explore:rail:new-releases"
            title: "New"
            items: scene.films
            metrics: Theme.cardMetrics(scene.width)
        }
    }
    Loader {
        id: detail
        active: false
        width: scene.width
        sourceComponent: DetailRail {
            width: scene.width
            title: "Fans also like"
            sectionId: "detail:movie:m1:related"
            items: scene.films
        }
    }
    Loader {
        id: home
        active: false
        anchors.fill: parent
        sourceComponent: HomeScreen {}
    }

    TestCase {
        name: "RailImpressions"
        when: windowShown

        function init() { testImpressions.record() }
        function cleanup() {
            explore.active = false
            detail.active = false
            home.active = false
            // Reports still queued from this test's cards go to its sampler.
            wait(0)
            testImpressions.restore()
        }

        function test_exploreRailReportsEachCardOnce() {
            explore.active = true
            tryVerify(() => testImpressions.events().length === 3, 5000, "three cards reported")
            compare(testImpressions.events(), [
                "media_impression rail_id=\"explore:rail:new-releases\" position=0 content_type=\"movie\"",
                "media_impression rail_id=\"explore:rail:new-releases\" position=1 content_type=\"song\"",
                "media_impression rail_id=\"explore:rail:new-releases\" position=2 content_type=\"podcast\""
            ])
            // Built again, the same cards have been seen in that rail already.
            explore.active = false
            explore.active = true
            waitForRendering(explore.item)
            wait(0)
            compare(testImpressions.events().length, 3)
        }

        function test_homeRailsCarryTheirIds() {
            home.active = true
            tryVerify(() => testImpressions.events().some(e => e.startsWith("media_impression rail_id=\"home:section:")
                                                               && e.indexOf(" position=0 ") > 0), 10000)
        }

        // The item id drops out of the rail id the sampler reports.
        function test_detailRailReportsEachCardWithItsKind() {
            detail.active = true
            tryVerify(() => testImpressions.events().length === 3, 5000, "three cards reported")
            compare(testImpressions.events(), [
                "media_impression rail_id=\"detail:movie:related\" position=0 content_type=\"movie\"",
                "media_impression rail_id=\"detail:movie:related\" position=1 content_type=\"song\"",
                "media_impression rail_id=\"detail:movie:related\" position=2 content_type=\"podcast\""
            ])
        }
    }
}
