import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

// Only Home's sections snap a mouse fling to a card boundary: a detail
// page's rail and an explore rail let it rest where it stops.
Item {
    id: scene
    width: 800
    height: 900

    readonly property var songs: {
        const out = []
        for (let i = 0; i < 30; ++i) out.push({ id: "s" + i, title: "Song " + i, subtitle: "", kind: "song", artSeed: i })
        return out
    }

    Column {
        width: scene.width
        // Home's kind of rail: 140-wide cards, gap 20, snap step 160.
        HorizontalMediaRail {
            id: home
            width: parent.width
            height: 260
            railId: "test:home"
            itemCount: scene.songs.length
            itemKeys: FocusKit.itemKeys(scene.songs)
            gap: 20
            snapExtent: 160
            itemBuilder: GlassMediaCard { property int index: 0; width: 140; item: scene.songs[index] }
        }
        DetailRail {
            id: detail
            width: parent.width
            title: "Fans also like"
            sectionId: "detail:song:s1:related"
            items: scene.songs
        }
        ExploreRailBlock {
            id: explore
            width: parent.width
            railId: "explore:rail:trending"
            title: "Trending"
            items: scene.songs
            metrics: Theme.cardMetrics(scene.width)
        }
    }

    TestCase {
        name: "RailSnap"
        when: windowShown

        function railOf(item) { return findChild(item, "railList").parent }

        // A mouse drag let go at rest 250 along the rail.
        function release(rail) {
            tryVerify(() => rail.list.contentWidth > 0)
            rail.lastPointerWasMouse = true
            rail.setOffset(250)
            rail.snapAfterRelease()
        }

        function test_homeSnapsToTheNextCard() {
            release(home)
            tryVerify(() => Math.round(home.offset()) === 320, 3000, "home came to rest on the card boundary")
        }

        function test_detailRailDoesNotSnap() {
            const rail = railOf(detail)
            compare(rail.snapExtent, 0)
            release(rail)
            compare(Math.round(rail.offset()), 250)
        }

        function test_exploreRailDoesNotSnap() {
            const rail = railOf(explore)
            compare(rail.snapExtent, 0)
            release(rail)
            compare(Math.round(rail.offset()), 250)
        }

        function test_detailRailSpacesCardsTwentyApart() {
            const rail = railOf(detail)
            tryVerify(() => rail.cardAt(1) !== null)
            const first = rail.cardAt(0).mapToItem(scene, 0, 0).x
            const second = rail.cardAt(1).mapToItem(scene, 0, 0).x
            compare(Math.round(Math.abs(second - first)), 140 + 20)
        }
    }
}
