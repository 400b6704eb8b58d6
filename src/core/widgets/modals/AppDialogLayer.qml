import QtQuick
import Velnoria
import Velnoria.Core

// A dialog's place: a card centred 16 inside the window that grows from 96 %
// to full size while it fades in, and shrinks back while it fades out.
FocusScope {
    id: dialogLayer

    required property AppModalRoute route
    readonly property real progress: route.easedValue

    anchors.fill: parent
    focus: true

    AppDialog {
        id: card
        objectName: "app-dialog"
        route: dialogLayer.route
        readonly property real room: dialogLayer.height - 2 * KitMetrics.modal.outerInset
        width: Math.min(KitMetrics.modal.dialogMaxWidth, dialogLayer.width - 2 * KitMetrics.modal.outerInset)
        height: Math.min(implicitHeight, Math.max(0, room))
        anchors.centerIn: parent
        scale: KitMetrics.modal.entranceScale + (1 - KitMetrics.modal.entranceScale) * dialogLayer.progress
        opacity: Math.max(0, Math.min(1, dialogLayer.progress))
        focus: true
    }
}
