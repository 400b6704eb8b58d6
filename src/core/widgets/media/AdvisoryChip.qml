import QtQuick
import Velnoria
import Velnoria.Core

// A content advisory ("Violence") in a thin fully rounded outline.
Rectangle {
    property alias text: label.text

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, FocusKit.metrics.advisoryBorderAlpha)

    KitText {
        id: label
        anchors.centerIn: parent
        color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, FocusKit.metrics.badgeAlpha)
        font.pixelSize: FocusKit.metrics.labelSmallSize
        font.letterSpacing: FocusKit.metrics.advisoryLetterSpacing
    }
}
