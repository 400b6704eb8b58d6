import QtQuick
import QtQuick.Shapes
import Velnoria
import Velnoria.Core

// A grey loading shape with a bright band sweeping left to right once every
// 1400 ms (in either layout direction); a still, flat shape with reduced
// motion. Negative sizes draw nothing; a circle ignores `radius`.
Item {
    id: shimmer

    property real radius: 8
    property int shape: KitEnums.ShimmerShape.block

    readonly property real shapeWidth: Math.max(0, width)
    readonly property real shapeHeight: Math.max(0, height)
    readonly property bool animated: !Theme.reducedMotion
    property real progress: 0
    readonly property kitShimmerBand band: KitMetrics.shimmerBand(progress)

    Accessible.ignored: true

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: KitMetrics.panel.shimmerMs
        loops: Animation.Infinite
        running: shimmer.animated && shimmer.visible
    }

    Shape {
        width: shimmer.shapeWidth
        height: shimmer.shapeHeight
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.smooth: true

        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillColor: KitMetrics.panel.shimmerBase
            fillGradient: shimmer.animated ? sweep : null
            PathSvg {
                path: shimmer.shape === KitEnums.ShimmerShape.circle
                      ? KitMetrics.circlePath(shimmer.shapeWidth, shimmer.shapeHeight)
                      : KitMetrics.roundedRectPath(shimmer.shapeWidth, shimmer.shapeHeight, shimmer.radius)
            }
        }
    }

    LinearGradient {
        id: sweep
        x1: shimmer.band.start * shimmer.shapeWidth
        x2: shimmer.band.end * shimmer.shapeWidth
        y1: 0
        y2: 0
        spread: ShapeGradient.PadSpread
        GradientStop { position: 0; color: KitMetrics.panel.shimmerBase }
        GradientStop { position: 0.5; color: KitMetrics.panel.shimmerHighlight }
        GradientStop { position: 1; color: KitMetrics.panel.shimmerBase }
    }
}
