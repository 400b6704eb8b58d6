import QtQuick
import QtTest
import Velnoria
import Velnoria.Core

Item {
    id: scene
    width: 800
    height: 400

    HorizontalMediaRail {
        id: rail
        width: parent.width
        height: 260
        railId: "test:padding"
        leftPadding: 16
        rightPadding: 16
        itemCount: 20
        itemKeys: {
            const out = []
            for (let i = 0; i < 20; ++i) out.push("p" + i)
            return out
        }
        itemBuilder: GlassMediaCard {
            property int index: 0
            width: 140
            item: ({ id: "p" + index, title: "Card " + index, subtitle: "", kind: "song", artSeed: index })
        }
    }

    TestCase {
        name: "RailPadding"
        when: windowShown

        function firstCardX() {
            const card = rail.cardAt(0)
            return card ? card.mapToItem(scene, 0, 0).x : -1
        }

        function test_paddingChangeKeepsTheLeadingEdge() {
            tryVerify(() => rail.cardAt(0) !== null)
            compare(Math.round(firstCardX()), 16)
            rail.leftPadding = 40
            tryVerify(() => Math.round(firstCardX()) === 40, 2000)
            rail.leftPadding = 16
            tryVerify(() => Math.round(firstCardX()) === 16, 2000)
        }
    }
}
