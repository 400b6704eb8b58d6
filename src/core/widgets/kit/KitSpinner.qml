import QtQuick
import QtQuick.Shapes
import Velnoria
import Velnoria.Core

// The activity indicator of busy controls and loading pages: an open ring
// filling the item, centred in it whatever its shape, turning about its own
// centre. `radius` gives its natural size; a width and height given instead
// size the ring. A page's Part gives the stroke where it names one.
Item {
    id: spinner

    property real radius: 9
    property color color: palette.windowText
    readonly property real ringRadius: Math.max(0, Math.min(width, height) / 2)
    property real strokeWidth: Math.max(1.5, ringRadius * 0.22)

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
                objectName: "spinnerRing"
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4
                layer.smooth: true

                ShapePath {
                    strokeWidth: spinner.strokeWidth
                    strokeColor: spinner.color
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: ring.width / 2
                        centerY: ring.height / 2
                        radiusX: Math.max(0, spinner.ringRadius - spinner.strokeWidth / 2)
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
