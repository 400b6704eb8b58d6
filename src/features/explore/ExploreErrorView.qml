import QtQuick
import Velnoria
import Velnoria.Core

// The explore page's failure: a cloud-off glyph, what went wrong and a retry
// button, centred in the space it is given.
Item {
    id: view

    signal retry()

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    readonly property color onSurface: Theme.onSurface

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(view.width > 0 ? view.width - 32 : 360, 360)
        spacing: 8

        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cloudOff"
            size: 36
            color: Qt.rgba(view.onSurface.r, view.onSurface.g, view.onSurface.b, 0.38)
        }
        KitText {
            width: parent.width
            text: L10n.exploreErrorTitle
            color: view.onSurface
            font.pixelSize: KitMetrics.typography.titleMedium
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        KitText {
            width: parent.width
            text: L10n.exploreErrorMessage
            color: Qt.rgba(view.onSurface.r, view.onSurface.g, view.onSurface.b, 0.54)
            font.pixelSize: KitMetrics.typography.bodySmall
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 4 }
        AppRetryButton {
            objectName: "explore-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            onPressed: view.retry()
        }
    }
}
