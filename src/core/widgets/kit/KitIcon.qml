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

    readonly property var strokes: ({
        "close": "M6 6 L18 18 M18 6 L6 18",
        "check": "M5 12.5 L10 17.5 L19 7",
        "refresh": "M19 12 A7 7 0 1 1 16.95 7.05 M16.95 2.6 V7.05 H12.5",
        "cloudOff": "M8 18 H17 A3.5 3.5 0 0 0 17.6 11.05 A6 6 0 0 0 7 8.4 M5.6 10.2 A4 4 0 0 0 8 18 M4 4 L20 20",
        "inbox": "M4 13 V19 H20 V13 L17.5 5 H6.5 L4 13 H8.5 L9.5 15.5 H14.5 L15.5 13 H20",
        "more": "M12 5.5 V5.51 M12 12 V12.01 M12 18.5 V18.51",
        "add": "M12 5 V19 M5 12 H19",
        "delete": "M5 7 H19 M10 7 V4.5 H14 V7 M7 7 L8 19.5 H16 L17 7",
        "share": "M12 4 V15 M8 8 L12 4 L16 8 M6 12 V19.5 H18 V12",
        "heart": "M12 19.5 C5.5 15 3.5 12 3.5 8.8 A4.2 4.2 0 0 1 12 7.2 A4.2 4.2 0 0 1 20.5 8.8 C20.5 12 18.5 15 12 19.5 Z",
        "play": "M8 5 L19 12 L8 19 Z",
        "sort": "M4 7 H20 M7 12 H17 M10 17 H14",
        "download": "M12 4 V15 M7 10 L12 15 L17 10 M5 19.5 H19",
        "playlist": "M4 6 H16 M4 11 H16 M4 16 H11 M15 15 V20 M17.5 17.5 H12.5",
        "settings": "M12 9 A3 3 0 1 1 11.99 9 M12 3 V5 M12 19 V21 M3 12 H5 M19 12 H21 M5.6 5.6 L7 7 M17 17 L18.4 18.4 M5.6 18.4 L7 17 M17 7 L18.4 5.6",
        "cancel": "M9 9 L15 15 M15 9 L9 15",
        "chevronLeft": "M15 5 L8 12 L15 19",
        "chevronRight": "M9 5 L16 12 L9 19",
        "account": "M12 5 A3.5 3.5 0 1 1 11.99 5 M5.5 19.5 C6.5 14.5 17.5 14.5 18.5 19.5",
        "search": "M10.5 4.5 A6 6 0 1 1 10.49 4.5 M15 15 L20 20",
        "searchOff": "M10.5 4.5 A6 6 0 1 1 10.49 4.5 M15 15 L20 20 M4 4 L20 20",
        "tune": "M4 7 H13 M17 7 H20 M15 5 V9 M4 17 H7 M11 17 H20 M9 15 V19",
        "swapVert": "M8 19 V5 M4.5 8.5 L8 5 L11.5 8.5 M16 5 V19 M12.5 15.5 L16 19 L19.5 15.5",
        "chevronDown": "M6 9 L12 15 L18 9",
        "grid": "M5 5 H10.5 V10.5 H5 Z M13.5 5 H19 V10.5 H13.5 Z M5 13.5 H10.5 V19 H5 Z M13.5 13.5 H19 V19 H13.5 Z",
        "list": "M4 6.5 H5 M9 6.5 H20 M4 12 H5 M9 12 H20 M4 17.5 H5 M9 17.5 H20",
        "pause": "M9 5.5 V18.5 M15 5.5 V18.5",
        "arrowUp": "M12 19 V5 M6 11 L12 5 L18 11",
        "arrowDown": "M12 5 V19 M6 13 L12 19 L18 13",
        "downloadCircle": "M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 Z M12 7.5 V16 M8.5 12.5 L12 16 L15.5 12.5",
        "shuffle": "M4 7 H7.5 L16.5 17 H20 M17.5 14.5 L20 17 L17.5 19.5 M4 17 H7.5 L10.5 13.7 M13.5 10.3 L16.5 7 H20 M17.5 4.5 L20 7 L17.5 9.5",
        "liveTv": "M3.5 7.5 H20.5 V19 H3.5 Z M8.5 3.5 L12 7.5 L15.5 3.5",
        "musicOff": "M9 18 A2.5 2.5 0 1 1 9 17.99 M11.5 18 V9 M11.5 5.5 L19 4 V13.5 M19 16 A2.5 2.5 0 0 1 16.8 17.4 M4 4 L20 20",
        "queueMusic": "M4 6.5 H15 M4 11 H15 M4 15.5 H10 M17 18 A2 2 0 1 1 17 17.99 M19 18 V8 H21",
        "sparkle": "M12 3.5 C12.8 8.6 15.4 11.2 20.5 12 C15.4 12.8 12.8 15.4 12 20.5 C11.2 15.4 8.6 12.8 3.5 12 C8.6 11.2 11.2 8.6 12 3.5 Z",
        "personAdd": "M10 11 A3.5 3.5 0 1 1 10 10.99 M3.5 19.5 C4.5 15.5 15.5 15.5 16.5 19.5 M19 8 V14 M16 11 H22",
        "globe": "M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 M3.5 12 H20.5 M12 3.5 C8.5 8 8.5 16 12 20.5 M12 3.5 C15.5 8 15.5 16 12 20.5",
        "person": "M12 11 A3.5 3.5 0 1 1 12 10.99 M5 20 C6 15.5 18 15.5 19 20",
        "group": "M9 10.5 A3 3 0 1 1 9 10.49 M2.5 19.5 C3.5 15.5 14.5 15.5 15.5 19.5 M15.5 4.8 A3 3 0 0 1 15.5 10.2 M17.5 14.6 C19.6 15.2 21 16.8 21.5 19.5",
        "event": "M4.5 6 H19.5 V20 H4.5 Z M4.5 10 H19.5 M8.5 3.5 V7.5 M15.5 3.5 V7.5 M14 14 H16.5 V16.5 H14 Z",
        "place": "M12 21 C7.5 15.8 5.5 12.5 5.5 9.5 A6.5 6.5 0 0 1 18.5 9.5 C18.5 12.5 16.5 15.8 12 21 Z M12 11.5 A2 2 0 1 1 12 11.49",
        "badge": "M3.5 6.5 H20.5 V18.5 H3.5 Z M8.5 11.5 A1.8 1.8 0 1 1 8.5 11.49 M5.8 16 C6.3 14 10.7 14 11.2 16 M13.5 11 H18 M13.5 14 H17",
        "heartFilled": "",
        "bookmarkAdd": "M6.5 4 H17.5 V20 L12 16 L6.5 20 Z M12 7.5 V12.5 M9.5 10 H14.5",
        "bookmarkCheck": "M9.3 10.2 L11.3 12.2 L14.8 8.4",
        "info": "M3 12 A9 9 0 1 1 21 12 A9 9 0 1 1 3 12 Z M12 11 V16.5 M12 7.5 V7.51"
    })
    // Solid shapes drawn in the icon's colour; their strokes above are drawn
    // in the knockout colour.
    readonly property var fills: ({
        "cancel": "M2 12 A10 10 0 1 1 22 12 A10 10 0 1 1 2 12 Z",
        "heartFilled": "M12 19.5 C5.5 15 3.5 12 3.5 8.8 A4.2 4.2 0 0 1 12 7.2 A4.2 4.2 0 0 1 20.5 8.8 C20.5 12 18.5 15 12 19.5 Z",
        "bookmarkCheck": "M6.5 4 H17.5 V20 L12 16 L6.5 20 Z"
    })
    readonly property bool filledDisc: fills[name] !== undefined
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
                    PathSvg { path: icon.filledDisc ? icon.fills[icon.name] : "" }
                }
                ShapePath {
                    strokeWidth: icon.strokeWidth
                    strokeColor: icon.filledDisc ? icon.knockoutColor : icon.color
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathSvg { path: icon.strokes[icon.name] !== undefined ? icon.strokes[icon.name] : "" }
                }
            }
        }
    }
}
