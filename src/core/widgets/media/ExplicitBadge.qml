import QtQuick
import Velnoria
import Velnoria.Core

// The "E" mark of explicit items, the same letter in both languages.
Rectangle {
    implicitWidth: letter.implicitWidth + 8
    implicitHeight: letter.implicitHeight + 2
    radius: 3
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, FocusKit.metrics.explicitBorderAlpha)

    KitText {
        id: letter
        anchors.centerIn: parent
        text: L10n.kitFocusExplicitLetter
        color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, FocusKit.metrics.badgeAlpha)
        font.pixelSize: FocusKit.metrics.labelSmallSize
        font.weight: Font.Bold
    }
}
