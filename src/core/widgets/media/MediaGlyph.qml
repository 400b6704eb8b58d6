import QtQuick
import QtQuick.Shapes
import Velnoria
import Velnoria.Core

// The line glyphs of media surfaces (kinds, the eye of the view count, the
// card actions), drawn from a 24-unit grid so they stay sharp at any size.
// `filled` glyphs are painted solid; `mirrored` flips a glyph for
// right-to-left layouts (a chevron).
Item {
    id: glyph

    property string name: ""
    property real size: 24
    property color color: palette.windowText
    property bool mirrored: false

    readonly property var paths: ({
        "musicNote": "M9 18 V6 L19 4 V16 M9 18 A3 3 0 1 1 3 18 A3 3 0 1 1 9 18 Z M19 16 A3 3 0 1 1 13 16 A3 3 0 1 1 19 16 Z",
        "album": "M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 Z M10 12 A2 2 0 1 1 14 12 A2 2 0 1 1 10 12 Z",
        "film": "M4 5 H20 V19 H4 Z M8 5 V19 M16 5 V19 M4 12 H8 M16 12 H20",
        "television": "M3 7 H21 V18 H3 Z M8 21 H16 M8 3 L12 7 L16 3",
        "podcast": "M9 5 A3 3 0 0 1 15 5 V11 A3 3 0 0 1 9 11 Z M5 10 A7 7 0 0 0 19 10 M12 17 V21 M9 21 H15",
        "person": "M8 8 A4 4 0 1 1 16 8 A4 4 0 1 1 8 8 Z M4 20 C4 15.5 8 14 12 14 C16 14 20 15.5 20 20",
        "eye": "M2 12 C5 6 19 6 22 12 C19 18 5 18 2 12 Z M9.5 12 A2.5 2.5 0 1 1 14.5 12 A2.5 2.5 0 1 1 9.5 12 Z",
        "playSolid": "M8 5 L19 12 L8 19 Z",
        "downloadCircle": "M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 Z M12 7.5 V15.5 M8.5 12 L12 15.5 L15.5 12",
        "chevron": "M9 6 L15 12 L9 18"
    })
    readonly property bool filled: name === "playSolid"

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Shape {
        width: 24
        height: 24
        anchors.centerIn: parent
        scale: glyph.size / 24
        transform: Scale { origin.x: 12; xScale: glyph.mirrored ? -1 : 1 }
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.smooth: true

        ShapePath {
            strokeWidth: glyph.filled ? 0 : 1.8
            strokeColor: glyph.filled ? "transparent" : glyph.color
            fillColor: glyph.filled ? glyph.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: glyph.paths[glyph.name] !== undefined ? glyph.paths[glyph.name] : "" }
        }
    }
}
