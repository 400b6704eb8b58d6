import QtQuick
import QtQuick.Shapes
import Velnoria
import Velnoria.Core

// The line glyphs of the library pages that the kit's icon set lacks, on the
// same 24-unit grid; any other name is the kit's own icon.
Item {
    id: glyph

    property string name: ""
    property real size: 24
    property color color: palette.windowText

    readonly property var strokes: ({
        "bookmark": "M7 4 H17 V20 L12 16 L7 20 Z",
        "playCircle": "M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 M10 8.5 L15.5 12 L10 15.5 Z",
        "people": "M9 6 A3 3 0 1 1 8.99 6 M3.5 19 C4 14.5 14 14.5 14.5 19 M16 6.5 A2.5 2.5 0 1 1 15.99 6.5 M16.5 13.5 C19 13.5 20.5 15.5 20.5 18",
        "personCircle": "M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 M12 7.5 A2.8 2.8 0 1 1 11.99 7.5 M6.5 18 C8 14.5 16 14.5 17.5 18",
        "tray": "M4 13 V19 H20 V13 L17.5 5 H6.5 L4 13 H8.5 L9.5 15.5 H14.5 L15.5 13 H20",
        "warning": "M12 4 L21 19.5 H3 Z M12 10 V14 M12 16.8 V16.81",
        "search": "M10.5 4.5 A6 6 0 1 1 10.49 4.5 M15 15 L20 20",
        "filter": "M4 6 H20 L14 13 V19 L10 17 V13 Z",
        "musicNotes": "M9 17 A2 2 0 1 1 8.99 17 M9 17 V6 L19 4 V15 M19 15 A2 2 0 1 1 18.99 15",
        "musicNoteList": "M4 6 H14 M4 11 H14 M4 16 H9 M17 17 A2 2 0 1 1 16.99 17 M17 17 V7 L21 6",
        "albums": "M8 4 H20 V16 M4 8 H16 V20 H4 Z",
        "downCircle": "M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 M12 7.5 V16 M8.5 12.5 L12 16 L15.5 12.5",
        "note": "M10 17 A2.5 2.5 0 1 1 9.99 17 M12.5 17 V5 L18 7",
        "shuffle": "M4 7 H8 L16 17 H20 M17 14 L20 17 L17 20 M4 17 H8 L10 14.5 M14 9.5 L16 7 H20 M17 4 L20 7 L17 10",
        "pencil": "M5 19 L6 15 L16 5 L19 8 L9 18 Z",
        "updown": "M8 4 V20 M5 7 L8 4 L11 7 M16 20 V4 M13 17 L16 20 L19 17",
        "chevronDown": "M6 9 L12 15 L18 9"
    })

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    KitIcon {
        anchors.fill: parent
        visible: glyph.strokes[glyph.name] === undefined
        name: glyph.name
        size: glyph.size
        color: glyph.color
    }
    Shape {
        visible: glyph.strokes[glyph.name] !== undefined
        width: 24
        height: 24
        anchors.centerIn: parent
        scale: glyph.size / 24
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.smooth: true
        ShapePath {
            strokeWidth: 2
            strokeColor: glyph.color
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: glyph.strokes[glyph.name] !== undefined ? glyph.strokes[glyph.name] : "" }
        }
    }
}
