import QtQuick
import QtQuick.Shapes
import Velnoria
import Velnoria.Core

// A line icon drawn from a 24-unit grid, so it stays sharp at every size and
// takes any colour. `knockoutColor` draws the inner mark of filled icons.
Item {
    id: icon

    property string name: ""
    property real size: 24
    property color color: palette.windowText
    property color knockoutColor: Theme.background
    // Flips glyphs that point along the reading direction (back, forward).
    property bool mirrored: false

    // The paths come from one table shared by every icon: an icon is built
    // for each chip and button, shown or not.
    readonly property string strokePath: KitMetrics.iconStroke(name)
    readonly property string fillPath: KitMetrics.iconFill(name)
    // Solid shapes drawn in the icon's colour; their strokes above are drawn
    // in the knockout colour.
    readonly property bool filledDisc: fillPath !== ""
    readonly property real strokeWidth: name === "more" ? 3 : 2

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    // The flip sits on a wrapper so it composes with the shape's own scale.
    // Qt 6.4's software shape renderer keeps the address of its node: when the
    // icon leaves the scene (a popup closes) and a new node is made at the
    // same address on its return, the renderer skips resizing the new node's
    // path list and writes past its end. An icon out of a window has no shape;
    // a fresh one, with a fresh renderer, is made when it is shown again.
    // An icon not yet shown (a button's unused mark) has none either: a page
    // builds many that it never shows. Once shown, it keeps its shape while
    // hidden, so a page covered and uncovered does not build its icons again.
    property bool shapeKept: false
    Loader {
        anchors.fill: parent
        transform: Scale { origin.x: icon.width / 2; xScale: icon.mirrored ? -1 : 1 }
        active: (icon.visible || icon.shapeKept) && icon.Window.window !== null
        onLoaded: icon.shapeKept = true
        sourceComponent: Component {
            Shape {
                id: shape
                width: 24
                height: 24
                anchors.centerIn: parent
                scale: icon.size / 24
                // Multisampling smooths the vector edges where the renderer can.
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4
                layer.smooth: true

                ShapePath {
                    // Outlined too, so a solid shape keeps the size of its outline.
                    strokeWidth: icon.filledDisc && icon.name !== "cancel" ? icon.strokeWidth : 0
                    strokeColor: icon.filledDisc && icon.name !== "cancel" ? icon.color : "transparent"
                    fillColor: icon.filledDisc ? icon.color : "transparent"
                    joinStyle: ShapePath.RoundJoin
                    PathSvg { path: icon.fillPath }
                }
                ShapePath {
                    strokeWidth: icon.strokeWidth
                    strokeColor: icon.filledDisc ? icon.knockoutColor : icon.color
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathSvg { path: icon.strokePath }
                }
            }
        }
    }
}
