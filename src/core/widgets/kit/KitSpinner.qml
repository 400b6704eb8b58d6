import QtQuick
import QtQuick.Shapes
import Velnoria
import Velnoria.Core

// The activity indicator of busy controls: an open ring of the given radius.
Item {
    id: spinner

    property real radius: 9
    property color color: palette.windowText

    implicitWidth: radius * 2
    implicitHeight: radius * 2
    Accessible.ignored: true

    // Built the first time it is shown, then kept: most busy controls never
    // show it, and every one of them would otherwise make its ring and layer
    // with the page.
    property bool ringKept: false
    Loader {
        anchors.fill: parent
        active: spinner.visible || spinner.ringKept
        onLoaded: spinner.ringKept = true
        sourceComponent: Component {
            Shape {
                id: ring
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4
                layer.smooth: true

                ShapePath {
                    strokeWidth: Math.max(1.5, spinner.radius * 0.22)
                    strokeColor: spinner.color
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: spinner.radius
                        centerY: spinner.radius
                        radiusX: spinner.radius - Math.max(1.5, spinner.radius * 0.22) / 2
                        radiusY: radiusX
                        startAngle: -90
                        sweepAngle: 270
                    }
                }

                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                    running: spinner.visible
                }
            }
        }
    }
}
