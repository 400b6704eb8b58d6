import QtQuick
import Velnoria

// The baseline: the video item alone.
Rectangle {
    color: "black"
    MpvVideoItem {
        anchors.fill: parent
        controller: benchVideo
    }
}
