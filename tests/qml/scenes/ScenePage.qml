import QtQuick
import Velnoria
import Velnoria.Core

// A stand-in page behind the modal scenes: a few cards and buttons, so the
// barrier and the modal surfaces can be judged against something.
Item {
    id: page

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Grid {
        anchors.fill: parent
        anchors.margins: 40
        columns: 5
        spacing: Theme.cardSpacing
        Repeater {
            model: 10
            Rectangle {
                width: 200
                height: 260
                radius: 12
                color: Theme.surfaceContainerHigh
                Rectangle {
                    anchors.fill: parent
                    anchors.bottomMargin: 60
                    radius: 12
                    color: Qt.hsla((index * 0.09) % 1, 0.45, Theme.dark ? 0.35 : 0.7, 1)
                }
                KitText {
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.margins: 14
                    text: L10n.kitSampleTrackName
                    color: Theme.textColor
                    font.pixelSize: 15
                }
            }
        }
    }
}
