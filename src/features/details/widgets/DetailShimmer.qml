import QtQuick
import QtQuick.Window
import Velnoria
import Velnoria.Core

// The loading placeholder of a detail page, shaped like the hero it stands
// in for: the artwork box, then the seed's title and subtitle when the item
// is already known (else bars), then the rows.
Item {
    id: shimmer

    property var seed: undefined
    // "poster", "square", "circle" or "audio".
    property string kind: heroShape
    // The scaffold's name for the kind.
    property string heroShape: "square"
    property int rows: 5

    readonly property bool hasSeed: seed !== undefined && seed !== null
    readonly property real w: width > 0 ? width : Screen.width
    readonly property real audioSide: DetailKit.audioDetailCoverSize(w)
    readonly property size artSize: kind === "poster" ? Qt.size(100, 150)
                                  : kind === "circle" ? Qt.size(168, 168)
                                  : kind === "audio" ? Qt.size(audioSide, audioSide) : Qt.size(184, 184)
    readonly property real gap: kind === "audio" ? 20 : 16
    readonly property real topOffset: kind === "audio" ? 24 : 48

    objectName: "detailShimmer"
    clip: true

    Column {
        id: column
        y: shimmer.topOffset
        width: shimmer.w

        Item {
            objectName: "detail-shimmer-artwork"
            anchors.horizontalCenter: parent.horizontalCenter
            width: shimmer.artSize.width
            height: shimmer.artSize.height
            ArtworkImage {
                anchors.fill: parent
                visible: shimmer.hasSeed
                artSeed: shimmer.hasSeed ? shimmer.seed.artSeed : 0
                artworkUrl: shimmer.hasSeed && shimmer.seed.artworkUrl ? String(shimmer.seed.artworkUrl) : ""
                borderRadius: shimmer.kind === "circle" ? width / 2 : shimmer.gap
                circle: shimmer.kind === "circle"
                placeholderIcon: shimmer.hasSeed ? FocusKit.glyphFor(shimmer.seed.kind) : ""
            }
            ShimmerPlaceholder {
                anchors.fill: parent
                visible: !shimmer.hasSeed
                shape: shimmer.kind === "circle" ? KitEnums.ShimmerShape.circle : KitEnums.ShimmerShape.block
                radius: shimmer.kind === "circle" ? 0 : shimmer.gap
            }
        }
        Item { width: 1; height: shimmer.gap }
        KitText {
            x: 24
            width: parent.width - 48
            visible: shimmer.hasSeed
            horizontalAlignment: Text.AlignHCenter
            text: shimmer.hasSeed ? shimmer.seed.title : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.textColor
            font.pixelSize: 28
            font.weight: Font.Bold
        }
        ShimmerPlaceholder {
            visible: !shimmer.hasSeed
            anchors.horizontalCenter: parent.horizontalCenter
            width: 0.5 * shimmer.w
            height: 22
            radius: 6
        }
        Item { width: 1; height: 6 }
        HeroSubtitleLink {
            readonly property bool shown: shimmer.hasSeed && (shimmer.seed.subtitle || "") !== ""
            visible: shown
            x: 24
            width: parent.width - 48
            // The seed's line as its card shows it: a film's year in the
            // language's digits, as the loaded header has it.
            text: shown ? FocusKit.displaySubtitle(shimmer.seed.subtitle, shimmer.seed.kind, L10n.localeName) : ""
        }
        ShimmerPlaceholder {
            visible: !(shimmer.hasSeed && (shimmer.seed.subtitle || "") !== "")
            anchors.horizontalCenter: parent.horizontalCenter
            width: 0.3 * shimmer.w
            height: 12
            radius: 6
        }
        Item { width: 1; height: 28 }
        Repeater {
            model: shimmer.rows
            Item {
                width: column.width
                height: 56 + 14
                ShimmerPlaceholder {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: shimmer.w - 32
                    height: 56
                    radius: 14
                }
            }
        }
    }
}
