import QtQuick
import Velnoria
import Velnoria.Core

// A row of dots, the current one drawn as a wider pill. A tap on the pad
// asks for the next page; the dots follow the reading direction.
Item {
    id: dots

    property int count: 0
    property int current: 0
    property color color: "white"

    signal advance()

    visible: count > 1
    implicitWidth: row.width + 16
    implicitHeight: Theme.minTapTarget > 0 ? Theme.minTapTarget : 44
    Accessible.ignored: true

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Repeater {
            model: dots.count
            delegate: Rectangle {
                required property int index
                width: index === dots.current ? 16 : 7
                height: 7
                radius: 3.5
                color: Qt.rgba(dots.color.r, dots.color.g, dots.color.b, index === dots.current ? 0.95 : 0.45)
                Behavior on width { NumberAnimation { duration: Theme.reducedMotion ? 0 : 250; easing.type: Easing.OutCubic } }
            }
        }
    }
    TapHandler { onTapped: dots.advance() }
}
