import QtQuick
import QtQuick.Shapes
import Velnoria
import Velnoria.Core

// The line glyphs of the chrome and the sheets, drawn on a 24-unit grid like
// the kit's icons. `mirrored` flips it for glyphs that point along the
// reading direction.
Item {
    id: icon

    property string name: ""
    property real size: 24
    property color color: palette.windowText
    property bool mirrored: false

    readonly property var strokes: ({
        "home": "M4 11 L12 4 L20 11 V20 H14.5 V14 H9.5 V20 H4 Z",
        "homeFilled": "M4 11 L12 4 L20 11 V20 H14.5 V14 H9.5 V20 H4 Z",
        "search": "M10.5 4 A6.5 6.5 0 1 1 10.49 4 M15.3 15.3 L20 20",
        "collections": "M7 4 H20 V17 M4 7 H17 V20 H4 Z",
        "collectionsFilled": "M7 4 H20 V17",
        "musicNotes": "M9 18 V6 L19 4 V16 M9 18 A2.5 2.5 0 1 1 8.99 18 M19 16 A2.5 2.5 0 1 1 18.99 16",
        "sidebar": "M4 5 H20 V19 H4 Z M9.5 5 V19",
        "back": "M15 5 L8 12 L15 19",
        "profile": "M12 4 A4 4 0 1 1 11.99 4 M4.5 20 A7.5 7.5 0 0 1 19.5 20",
        "ellipsis": "M6 12 H6.01 M12 12 H12.01 M18 12 H18.01",
        "arrowDownCircle": "M12 3 A9 9 0 1 1 11.99 3 M12 7.5 V16 M8.5 12.5 L12 16 L15.5 12.5",
        "forward": "M9 5 L16 12 L9 19",
        "skipNext": "M6 5 L15 12 L6 19 Z M18 5 V19",
        "fastForward": "M3.5 6 L11 12 L3.5 18 Z M12 6 L19.5 12 L12 18 Z",
        "wifi": "M2.5 9.5 A14 14 0 0 1 21.5 9.5 M5.5 13 A9.5 9.5 0 0 1 18.5 13 M8.5 16.3 A5 5 0 0 1 15.5 16.3 M12 19.5 H12.01",
        "send": "M21 3.5 L3 11 L10 13.5 L12.5 20.5 Z M10 13.5 L21 3.5",
        "warning": "M12 4 L21 20 H3 Z M12 10 V14 M12 17 H12.01",
        "flag": "M6 21 V4 M6 4 H18 L15.5 8.5 L18 13 H6",
        "cloudOff": "M8 18 H17 A3.5 3.5 0 0 0 17.6 11.05 A6 6 0 0 0 7 8.4 M5.6 10.2 A4 4 0 0 0 8 18 M4 4 L20 20",
        "settings": "M12 9 A3 3 0 1 1 11.99 9 M12 3 V5 M12 19 V21 M3 12 H5 M19 12 H21 M5.6 5.6 L7 7 M17 17 L18.4 18.4 M5.6 18.4 L7 17 M17 7 L18.4 5.6",
        "cloudDownload": "M7 19 H17 A4 4 0 0 0 17.5 11 A6 6 0 0 0 6 11.5 A3.8 3.8 0 0 0 7 19 M12 10.5 V16.5 M9.5 14 L12 16.5 L14.5 14",
        "signOut": "M13 4 H20 V20 H13 M16 12 H4 M8 8 L4 12 L8 16",
        "add": "M12 5 V19 M5 12 H19",
        "playlist": "M4 6 H16 M4 11 H16 M4 16 H10 M16 18 V9 L20 8 M16 18 A2 2 0 1 1 15.99 18",
        "check": "M5 12.5 L10 17.5 L19 7",
        "externalPlayer": "M14 4 H20 V10 M20 4 L11 13 M18 14 V20 H4 V6 H10",
        "browser": "M12 3 A9 9 0 1 1 11.99 3 M3 12 H21 M12 3 C8.5 7 8.5 17 12 21 M12 3 C15.5 7 15.5 17 12 21",
        "play": "M8 5 L19 12 L8 19 Z",
        "download": "M12 4 V15 M7 10 L12 15 L17 10 M5 19.5 H19"
    })
    readonly property var fills: ({
        "homeFilled": "M4 11 L12 4 L20 11 V20 H14.5 V14 H9.5 V20 H4 Z",
        "collectionsFilled": "M4 7 H17 V20 H4 Z",
        "play": "M8 5 L19 12 L8 19 Z"
    })

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Shape {
        width: 24
        height: 24
        anchors.centerIn: parent
        transform: Scale {
            origin.x: 12
            origin.y: 12
            xScale: (icon.mirrored ? -1 : 1) * icon.size / 24
            yScale: icon.size / 24
        }
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.smooth: true

        ShapePath {
            strokeWidth: 0
            strokeColor: "transparent"
            fillColor: icon.color
            PathSvg { path: icon.fills[icon.name] !== undefined ? icon.fills[icon.name] : "" }
        }
        ShapePath {
            strokeWidth: 2
            strokeColor: icon.color
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.strokes[icon.name] !== undefined ? icon.strokes[icon.name] : "" }
        }
    }
}
