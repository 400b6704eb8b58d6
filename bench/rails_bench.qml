import QtQuick
import Velnoria
import Velnoria.Core

// Ten rails of `cardsPerRail` poster cards, as a long home page would have.
Item {
    id: scene
    width: 1280
    height: 800
    property int cardsPerRail: 10
    readonly property var metrics: Theme.cardMetrics(width)
    readonly property var keys: {
        const out = []
        for (let i = 0; i < cardsPerRail; ++i) out.push("c" + i)
        return out
    }

    function focusFirstCard() {
        const card = rails.itemAt(0).rail.cardAt(0)
        if (card) card.forceActiveFocus()
        return card !== null
    }

    Rectangle { anchors.fill: parent; color: Theme.background }

    DpadTraversalPolicy {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            contentHeight: column.height
            Column {
                id: column
                width: parent.width
                spacing: 8
                Repeater {
                    id: rails
                    model: 10
                    Item {
                        required property int index
                        property alias rail: rail
                        width: column.width
                        height: rail.height
                        HorizontalMediaRail {
                            id: rail
                            width: parent.width
                            railId: "bench:" + parent.index
                            height: FocusKit.heightFor(1, Theme.textScale, scene.metrics.posterCardWidth)
                            leftPadding: scene.metrics.horizontalPadding
                            rightPadding: scene.metrics.horizontalPadding
                            snapExtent: scene.metrics.posterCardWidth + FocusKit.metrics.railGap
                            itemCount: scene.cardsPerRail
                            itemKeys: scene.keys
                            itemBuilder: GlassMediaCard {
                                property int index: 0
                                width: scene.metrics.posterCardWidth
                                item: ({ id: "c" + index, title: "Card " + index, subtitle: "Rail",
                                         kind: "movie", artSeed: index, views: index * 37 })
                            }
                        }
                    }
                }
            }
        }
    }
}
