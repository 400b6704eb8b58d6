import QtQuick
import QtQuick.Shapes
import Velnoria.Core

// One soft glow of the sign-in backdrop: the text colour at `strength`
// fading to nothing over `reach` around (cx, cy), across an area of
// `areaWidth` by `areaHeight`.
ShapePath {
    id: glow
    property real cx: 0
    property real cy: 0
    property real reach: 0
    property real strength: 0.05
    property real areaWidth: 0
    property real areaHeight: 0

    strokeWidth: 0
    strokeColor: "transparent"
    startX: 0
    startY: 0
    fillGradient: RadialGradient {
        centerX: glow.cx
        centerY: glow.cy
        focalX: glow.cx
        focalY: glow.cy
        centerRadius: glow.reach
        GradientStop { position: 0; color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, glow.strength) }
        GradientStop { position: 1; color: "transparent" }
    }
    PathLine { x: glow.areaWidth; y: 0 }
    PathLine { x: glow.areaWidth; y: glow.areaHeight }
    PathLine { x: 0; y: glow.areaHeight }
    PathLine { x: 0; y: 0 }
}
