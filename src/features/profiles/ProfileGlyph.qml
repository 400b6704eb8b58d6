import QtQuick
import QtQuick.Shapes
import Velnoria

// The line glyphs of the profile and account pages, on the kit's 24-unit grid.
Item {
    id: glyph

    property string name: ""
    property real size: 24
    property color color: palette.windowText

    readonly property var strokes: ({
        "lock": "M7 11 V8 A5 5 0 0 1 17 8 V11 M5.5 11 H18.5 V20 H5.5 Z",
        "lockOpen": "M7 11 V8 A5 5 0 0 1 16.5 6 M5.5 11 H18.5 V20 H5.5 Z",
        "lockOff": "M7 11 V8 A5 5 0 0 1 17 8 V11 M5.5 11 H18.5 V20 H5.5 Z M4 4 L20 20",
        "shieldLock": "M12 3 L19 6 V11 C19 15.5 16 18.7 12 20.5 C8 18.7 5 15.5 5 11 V6 Z M10 12 V10.5 A2 2 0 0 1 14 10.5 V12 M9 12 H15 V15.5 H9 Z",
        "person": "M12 12 A4 4 0 1 0 12 4 A4 4 0 1 0 12 12 M4.5 20 C5.5 16 8.5 14.5 12 14.5 C15.5 14.5 18.5 16 19.5 20",
        "personCircle": "M12 21 A9 9 0 1 0 12 3 A9 9 0 1 0 12 21 M12 12.5 A3 3 0 1 0 12 6.5 A3 3 0 1 0 12 12.5 M6.5 18 C7.5 16 9.5 15 12 15 C14.5 15 16.5 16 17.5 18",
        "personX": "M10 12 A4 4 0 1 0 10 4 A4 4 0 1 0 10 12 M3 20 C4 16 7 14.5 10 14.5 C11.5 14.5 13 14.8 14 15.3 M16 14 L21 19 M21 14 L16 19",
        "people": "M9 11 A3.5 3.5 0 1 0 9 4 A3.5 3.5 0 1 0 9 11 M2.5 19.5 C3.3 16 6 14.5 9 14.5 C12 14.5 14.7 16 15.5 19.5 M16 11 A3 3 0 1 0 16 5 M17.5 14.5 C19.5 15 21 16.7 21.5 19.5",
        "warning": "M12 4 L21 19.5 H3 Z M12 10 V14 M12 16.8 V16.81",
        "deleteLeft": "M8.5 5.5 H20 V18.5 H8.5 L3.5 12 Z M11.5 9.5 L16.5 14.5 M16.5 9.5 L11.5 14.5",
        "house": "M4 11 L12 4 L20 11 M6 9.5 V20 H18 V9.5 M10 20 V14.5 H14 V20",
        "clock": "M12 21 A9 9 0 1 0 12 3 A9 9 0 1 0 12 21 M12 7 V12 L15.5 14",
        "at": "M15.5 12 A3.5 3.5 0 1 0 8.5 12 A3.5 3.5 0 1 0 15.5 12 M15.5 8.5 V13.5 C15.5 16 19.5 16 19.5 12 A7.5 7.5 0 1 0 16.5 18",
        "phone": "M8 3 H16 V21 H8 Z M11 18 H13",
        "laptop": "M5 6 H19 V16 H5 Z M3 19 H21",
        "albums": "M6 8 H18 V20 H6 Z M8 5.5 H16 M10 3 H14",
        "pencil": "M4 20 L5 15.5 L15.5 5 L19 8.5 L8.5 19 Z M13.5 7 L17 10.5",
        "gear": "M12 15 A3 3 0 1 0 12 9 A3 3 0 1 0 12 15 M12 2.8 V5.2 M12 18.8 V21.2 M2.8 12 H5.2 M18.8 12 H21.2 M5.5 5.5 L7.2 7.2 M16.8 16.8 L18.5 18.5 M5.5 18.5 L7.2 16.8 M16.8 7.2 L18.5 5.5",
        "downCircle": "M12 21 A9 9 0 1 0 12 3 A9 9 0 1 0 12 21 M12 7.5 V16 M8.5 12.5 L12 16 L15.5 12.5",
        "musicNotes": "M9 17 V5 L19 3 V15 M9 17 A2.5 2.5 0 1 1 4 17 A2.5 2.5 0 1 1 9 17 M19 15 A2.5 2.5 0 1 1 14 15 A2.5 2.5 0 1 1 19 15",
        "chevron": "M9.5 6 L15.5 12 L9.5 18",
        "check": "M5 12.5 L10 17.5 L19 7",
        "mail": "M3.5 6 H20.5 V18 H3.5 Z M3.5 6.5 L12 13 L20.5 6.5",
        "eye": "M2.5 12 C5 7.5 8.5 5.5 12 5.5 C15.5 5.5 19 7.5 21.5 12 C19 16.5 15.5 18.5 12 18.5 C8.5 18.5 5 16.5 2.5 12 Z M12 15 A3 3 0 1 0 12 9 A3 3 0 1 0 12 15",
        "eyeOff": "M2.5 12 C5 7.5 8.5 5.5 12 5.5 C15.5 5.5 19 7.5 21.5 12 C19 16.5 15.5 18.5 12 18.5 C8.5 18.5 5 16.5 2.5 12 Z M4 4 L20 20"
    })

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: glyph.size / 24
        ShapePath {
            strokeColor: glyph.color
            strokeWidth: 1.8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: glyph.strokes[glyph.name] || "" }
        }
    }
}
