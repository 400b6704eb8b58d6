import QtQuick
import Velnoria

// The brand mark in a square of `size`; one image for assistive technology.
Item {
    id: mark

    property real size: 96
    // The splash's band of light; 0 shows none.
    property alias sweep: painter.sweep

    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: "VELNORIA"

    VelMarkItem {
        id: painter
        anchors.fill: parent
        Accessible.ignored: true
    }
}
