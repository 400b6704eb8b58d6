import QtQuick
import Velnoria
import Velnoria.Core

// The loading placeholder: the hero artwork at the size of its shape, the
// seed's title and subtitle when the item is already known (else bars), then
// the rows.
Item {
    id: shimmer

    property var seed: undefined
    property string heroShape: "square"
    property int rows: 5
    readonly property bool hasSeed: seed !== undefined && seed !== null
    readonly property real artSide: width >= 600 ? (heroShape === "poster" ? 180 : 200) : (heroShape === "poster" ? 140 : 160)
    readonly property real pad: width >= 600 ? 24 : 16

    objectName: "detailShimmer"

    Column {
        x: shimmer.pad
        y: 32
        width: shimmer.width - 2 * shimmer.pad
        spacing: 16

        Row {
            spacing: 24
            Item {
                width: shimmer.artSide
                height: shimmer.heroShape === "poster" ? shimmer.artSide * 1.5 : shimmer.artSide
                ArtworkImage {
                    anchors.fill: parent
                    visible: shimmer.hasSeed
                    artSeed: shimmer.hasSeed ? shimmer.seed.artSeed : 0
                    artworkUrl: shimmer.hasSeed && shimmer.seed.artworkUrl ? String(shimmer.seed.artworkUrl) : ""
                    borderRadius: shimmer.heroShape === "circle" ? width / 2 : 12
                    circle: shimmer.heroShape === "circle"
                }
                ShimmerPlaceholder {
                    anchors.fill: parent
                    visible: !shimmer.hasSeed
                    radius: shimmer.heroShape === "circle" ? width / 2 : 12
                }
            }
            Column {
                anchors.bottom: parent.bottom
                spacing: 10
                KitText {
                    horizontalAlignment: Text.AlignLeft
                    visible: shimmer.hasSeed
                    text: shimmer.hasSeed ? shimmer.seed.title : ""
                    textFormat: Text.PlainText
                    color: Theme.textColor
                    font.pixelSize: 30 * Theme.textScale
                    font.weight: Font.Bold
                }
                KitText {
                    horizontalAlignment: Text.AlignLeft
                    visible: shimmer.hasSeed
                    text: shimmer.hasSeed ? shimmer.seed.subtitle : ""
                    textFormat: Text.PlainText
                    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
                }
                ShimmerPlaceholder { visible: !shimmer.hasSeed; width: 220; height: 24 }
                ShimmerPlaceholder { visible: !shimmer.hasSeed; width: 140; height: 16 }
            }
        }
        ShimmerPlaceholder { width: 160; height: 44; radius: 22 }
        Repeater {
            model: shimmer.rows
            ShimmerPlaceholder { width: parent.width; height: 48; radius: 10 }
        }
    }
}
