import QtQuick
import Velnoria
import Velnoria.Core

// A small note line that can be switched off; switched off it takes no space.
KitText {
    id: note
    height: visible ? implicitHeight : 0
    color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, KitMetrics.panel.demoNoteAlpha)
    font.pixelSize: KitMetrics.typography.bodySmall
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
}
