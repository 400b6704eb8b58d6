import QtQuick
import Velnoria
import Velnoria.Core

// One flight of the download bulb, 500 ms from `origin` to `target` (window
// coordinates): eased out, shrinking to 0.35, fading out over its last 45 %.
// Taps pass through it.
Item {
    id: bulb

    property point origin: Qt.point(0, 0)
    property point target: Qt.point(0, 0)
    property real t: 0

    signal finished()

    readonly property real eased: 1 - Math.pow(1 - t, 3)
    readonly property real fade: t <= 0.55 ? 0 : Math.pow((t - 0.55) / 0.45, 2)

    x: origin.x + (target.x - origin.x) * eased - 9
    y: origin.y + (target.y - origin.y) * eased - 9
    width: 18
    height: 18
    scale: 1 - 0.65 * eased
    opacity: Math.max(0, Math.min(1, 1 - fade))
    enabled: false

    // The glow: the dot grown by 1 on each side, blurred by 10, at 60 %.
    SoftShadow {
        anchors.centerIn: parent
        width: 20
        height: 20
        radius: 10
        blur: 10
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.6)
        casterOpaque: false
    }
    Rectangle {
        anchors.fill: parent
        radius: 9
        color: Theme.primary
        KitIcon {
            anchors.centerIn: parent
            name: "cloudDownload"
            size: 9
            color: "white"
        }
    }

    NumberAnimation on t {
        from: 0
        to: 1
        duration: 500
        running: true
        onFinished: bulb.finished()
    }
}
