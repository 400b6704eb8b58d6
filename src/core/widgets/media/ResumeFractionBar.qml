import QtQuick
import Velnoria
import Velnoria.Core

// How much of an item was watched: the track over the whole width and the
// primary colour over the fraction (clamped to 0..1) from the leading edge.
Item {
    id: bar

    property real fraction: 0
    property color trackColor: Theme.progressTrack
    property color fillColor: Theme.primary
    property real cornerRadius: 2

    implicitHeight: FocusKit.metrics.resumeBarHeight
    clip: true
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: bar.cornerRadius
        color: bar.trackColor
    }
    // The fill is the bar's own rounded shape cut straight at the fraction:
    // its leading end follows the bar's corners, its far end is square until
    // the fraction reaches the bar's end.
    Item {
        objectName: "resumeFill"
        anchors.left: parent.left
        width: parent.width * FocusKit.resumeFraction(bar.fraction)
        height: parent.height
        clip: true
        visible: width > 0
        Rectangle {
            anchors.left: parent.left
            width: bar.width
            height: parent.height
            radius: bar.cornerRadius
            color: bar.fillColor
        }
    }
}
