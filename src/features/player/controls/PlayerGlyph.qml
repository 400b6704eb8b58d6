import QtQuick
import QtQuick.Shapes

// The player's glyphs on the kit's 24-unit grid; transport glyphs are filled.
Item {
    id: glyph

    property string name: ""
    property real size: 24
    property color color: "white"

    readonly property var strokes: ({
        "play": "M8 5 L19 12 L8 19 Z",
        "pause": "M8 5 V19 M16 5 V19",
        "skipPrevious": "M6 5 V19 M18 5 L9 12 L18 19 Z",
        "skipNext": "M18 5 V19 M6 5 L15 12 L6 19 Z",
        "previous": "M11 6 L4 12 L11 18 Z M20 6 L13 12 L20 18 Z",
        "next": "M13 6 L20 12 L13 18 Z M4 6 L11 12 L4 18 Z",
        "rewind": "M5 12 A7 7 0 1 0 7.05 7.05 M7.05 2.6 V7.05 H11.5",
        "forward": "M19 12 A7 7 0 1 1 16.95 7.05 M16.95 2.6 V7.05 H12.5",
        "stop": "M6.5 6.5 H17.5 V17.5 H6.5 Z",
        "shuffle": "M4 7 H8 L16 17 H20 M4 17 H8 L10.5 14 M13.5 10 L16 7 H20 M17.5 4.5 L20 7 L17.5 9.5 M17.5 14.5 L20 17 L17.5 19.5",
        "repeat": "M5 11 V8 H18 M15.5 5.5 L18 8 L15.5 10.5 M19 13 V16 H6 M8.5 13.5 L6 16 L8.5 18.5",
        "repeatOne": "M5 11 V8 H18 M15.5 5.5 L18 8 L15.5 10.5 M19 13 V16 H6 M8.5 13.5 L6 16 L8.5 18.5 M11.5 10.5 L12.5 10 V14",
        "chevronDown": "M5 9 L12 16 L19 9",
        "fullscreen": "M4 9 V4 H9 M15 4 H20 V9 M20 15 V20 H15 M9 20 H4 V15",
        "exitFullscreen": "M9 4 V9 H4 M20 9 H15 V4 M15 20 V15 H20 M4 15 H9 V20",
        "list": "M8 6 H20 M8 12 H20 M8 18 H20 M4 6 H4.01 M4 12 H4.01 M4 18 H4.01",
        "captions": "M3 6 H21 V18 H3 Z M10 10 H7 V14 H10 M17 10 H14 V14 H17",
        "speed": "M4 16 A8 8 0 1 1 20 16 M12 16 L16 10",
        "speakerLoud": "M4 9 H8 L13 5 V19 L8 15 H4 Z M16 9 A4 4 0 0 1 16 15 M18.5 6.5 A7.5 7.5 0 0 1 18.5 17.5",
        "speakerQuiet": "M4 9 H8 L13 5 V19 L8 15 H4 Z M16 9 A4 4 0 0 1 16 15",
        "speakerOff": "M4 9 H8 L13 5 V19 L8 15 H4 Z M16 9 L21 15 M21 9 L16 15",
        "sliders": "M4 7 H20 M4 17 H20 M9 4.5 V9.5 M15 14.5 V19.5",
        "hd": "M3 6 H21 V18 H3 Z M7 9 V15 M11 9 V15 M7 12 H11 M14 9 V15 H15.5 A3 3 0 0 0 15.5 9 Z",
        "moon": "M19 14.5 A8 8 0 1 1 9.5 5 A6.5 6.5 0 0 0 19 14.5 Z",
        "quote": "M5 11 H9 V16 H5 Z M9 11 C9 8 8 7 6 6.5 M14 11 H18 V16 H14 Z M18 11 C18 8 17 7 15 6.5",
        "textFormat": "M5 5 H19 M12 5 V19 M8 19 H16",
        "more": "M6 12 H6.01 M12 12 H12.01 M18 12 H18.01",
        "film": "M4 4 H20 V20 H4 Z M8 4 V20 M16 4 V20 M4 8 H8 M4 12 H8 M4 16 H8 M16 8 H20 M16 12 H20 M16 16 H20",
        "musicNote": "M9 18 V6 L19 4 V16 M9 18 A2.5 2.5 0 1 1 8.99 18 M19 16 A2.5 2.5 0 1 1 18.99 16",
        "error": "M12 3 A9 9 0 1 1 11.99 3 M12 7.5 V13 M12 16.5 V16.51",
        "info": "M12 3 A9 9 0 1 1 11.99 3 M12 11 V16.5 M12 7.5 V7.51",
        "close": "M6 6 L18 18 M18 6 L6 18",
        "heart": "M12 19.5 C5.5 15 3.5 12 3.5 8.8 A4.2 4.2 0 0 1 12 7.2 A4.2 4.2 0 0 1 20.5 8.8 C20.5 12 18.5 15 12 19.5 Z",
        "download": "M12 4 V15 M7 10 L12 15 L17 10 M5 19.5 H19",
        "checkCircle": "M12 3 A9 9 0 1 1 11.99 3 M8 12.5 L11 15.5 L16.5 9",
        "playCircle": "M12 3 A9 9 0 1 1 11.99 3 M10 8.5 L15.5 12 L10 15.5 Z",
        "minusCircle": "M12 3 A9 9 0 1 1 11.99 3 M8 12 H16",
        "heartFilled": "M12 19.5 C5.5 15 3.5 12 3.5 8.8 A4.2 4.2 0 0 1 12 7.2 A4.2 4.2 0 0 1 20.5 8.8 C20.5 12 18.5 15 12 19.5 Z",
        "bookmark": "M6.5 4 H17.5 V20 L12 16 L6.5 20 Z",
        "bookmarkFilled": "M6.5 4 H17.5 V20 L12 16 L6.5 20 Z",
        "downloadCircle": "M12 3 A9 9 0 1 1 11.99 3 M12 7.5 V15.5 M8.5 12 L12 15.5 L15.5 12",
        "downloading": "M12 3 A9 9 0 1 1 11.99 3 Z",
        "downloadDone": "M12 3 A9 9 0 1 1 11.99 3 Z",
        "send": "M3.5 11.5 L20.5 4 L16.5 20 L11 14 Z M11 14 L20.5 4"
    })
    // Glyphs drawn filled; a mark is cut over a filled glyph in the dark colour.
    readonly property var filled: ["play", "skipPrevious", "skipNext", "previous", "next", "stop", "heartFilled",
                                   "bookmarkFilled", "downloading", "downloadDone"]
    readonly property var marks: ({
        "downloading": "M12 7.5 V15.5 M8.5 12 L12 15.5 L15.5 12",
        "downloadDone": "M8 12.5 L11 15.5 L16.5 9"
    })
    readonly property bool isFilled: filled.indexOf(name) >= 0

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    // Qt 6.4's software shape renderer keeps the address of its node: when the
    // glyph leaves the scene (a popup closes) and a new node is made at the
    // same address on its return, the renderer skips resizing the new node's
    // path list and writes past its end. A glyph out of a window has no shape;
    // a fresh one, with a fresh renderer, is made when it is shown again.
    Loader {
        anchors.fill: parent
        active: glyph.Window.window !== null
        sourceComponent: Component {
            Shape {
                width: 24
                height: 24
                anchors.centerIn: parent
                scale: glyph.size / 24
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4
                layer.smooth: true
                ShapePath {
                    strokeWidth: glyph.name === "pause" ? 3.5 : glyph.name === "more" ? 3 : 2
                    strokeColor: glyph.color
                    fillColor: glyph.isFilled ? glyph.color : "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathSvg { path: glyph.strokes[glyph.name] !== undefined ? glyph.strokes[glyph.name] : "" }
                }
                ShapePath {
                    strokeWidth: 2
                    strokeColor: glyph.marks[glyph.name] !== undefined ? "#14151f" : "transparent"
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathSvg { path: glyph.marks[glyph.name] !== undefined ? glyph.marks[glyph.name] : "" }
                }
            }
        }
    }
}
