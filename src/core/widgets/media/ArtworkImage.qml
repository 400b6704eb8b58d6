import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as Effects
import Velnoria
import Velnoria.Core

// Cover art: a gradient picked by `artSeed` (diagonal, rising for odd seeds),
// the network image over it, a shimmer while it loads and `placeholderIcon`
// when there is no image or it fails. The address is rewritten to the
// service's nearest image width for the shown size and the image is decoded
// at the shown pixel size only (`sourceSize`), so a 140 px card never holds a
// 1280 px bitmap. Only http/https addresses are fetched. Each address is
// downloaded once: Qt Quick's image cache is keyed by URL, and the width
// table keeps the number of distinct URLs small.
Item {
    id: art

    property real artSeed: 0
    property string artworkUrl: ""
    // The size used to choose the address and the decode limit; the item's
    // own size when empty.
    property size decodeSize: Qt.size(0, 0)
    property real borderRadius: 0
    property bool circle: false
    property string placeholderIcon: ""

    readonly property real sizingWidth: decodeSize.width > 0 ? decodeSize.width : width
    readonly property real sizingHeight: decodeSize.height > 0 ? decodeSize.height : height
    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool fetchable: FocusKit.isFetchableArtworkUrl(artworkUrl)
    readonly property var gradientEnds: FocusKit.artworkGradient(artSeed, Theme.dark)
    readonly property bool loading: image.status === Image.Loading
    readonly property bool showsImage: image.status === Image.Ready
    readonly property string path: circle ? KitMetrics.circlePath(width, height)
                                          : KitMetrics.roundedRectPath(width, height, borderRadius)
    readonly property bool shaped: GraphicsInfo.api !== GraphicsInfo.Software

    Accessible.ignored: true

    Shape {
        id: placeholder
        anchors.fill: parent
        layer.enabled: art.shaped
        layer.samples: 4
        layer.smooth: true
        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0
                y1: art.gradientEnds.rises ? art.height : 0
                x2: art.width
                y2: art.gradientEnds.rises ? 0 : art.height
                GradientStop { position: 0; color: art.gradientEnds.start }
                GradientStop { position: 1; color: art.gradientEnds.end }
            }
            PathSvg { path: art.path }
        }
    }

    MediaGlyph {
        objectName: "artworkGlyph"
        anchors.centerIn: parent
        visible: art.placeholderIcon !== "" && !art.loading
        name: art.placeholderIcon
        size: FocusKit.metrics.glyphSize * Math.min(1, Math.min(art.width, art.height) / FocusKit.metrics.glyphSize)
        color: FocusKit.artworkGlyphColor(Theme.dark)
    }

    ShimmerPlaceholder {
        anchors.fill: parent
        radius: 0
        visible: art.loading
    }

    // The picture of the previous address stays up while a new one loads,
    // so a card that changes its item never flashes its placeholder.
    Image {
        id: previous
        objectName: "artworkPreviousImage"
        anchors.fill: parent
        source: ""
        sourceSize: image.sourceSize
        fillMode: Image.PreserveAspectCrop
        asynchronous: false
        cache: true
        smooth: true
        visible: art.loading && status === Image.Ready
        layer.enabled: art.shaped && visible
        layer.effect: Effects.OpacityMask { maskSource: mask }
    }

    Image {
        id: image
        objectName: "artworkImage"
        property url lastReady: ""
        property bool fadeIn: false
        anchors.fill: parent
        source: art.fetchable ? FocusKit.artworkUrlForSize(art.artworkUrl, art.sizingWidth, art.pixelRatio) : ""
        sourceSize: FocusKit.artworkDecodeSize(art.sizingWidth, art.sizingHeight, art.pixelRatio)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
        smooth: true
        opacity: 0
        visible: status === Image.Ready
        layer.enabled: art.shaped && visible
        layer.effect: Effects.OpacityMask { maskSource: mask }

        // A picture already in memory appears at once; one that had to load
        // fades in.
        onStatusChanged: {
            if (status === Image.Loading) {
                previous.source = lastReady
                fadeIn = true
                appear.stop()
                opacity = 0
            } else if (status === Image.Ready) {
                lastReady = source
                if (fadeIn) appear.restart()
                else opacity = 1
                fadeIn = false
            } else {
                previous.source = ""
                opacity = 0
            }
        }
        Component.onCompleted: if (status === Image.Ready) opacity = 1

        NumberAnimation {
            id: appear
            target: image
            property: "opacity"
            from: 0
            to: 1
            duration: Theme.artworkFadeMs
            easing.type: Easing.OutCubic
        }
    }

    Shape {
        id: mask
        anchors.fill: parent
        visible: false
        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillColor: "black"
            PathSvg { path: art.path }
        }
    }
}
