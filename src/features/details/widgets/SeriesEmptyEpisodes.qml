import QtQuick
import Velnoria
import Velnoria.Core

// Stands in for the episode list while the selected season has none.
Item {
    id: empty

    readonly property color ink: palette.windowText

    implicitHeight: column.height + 48

    Column {
        id: column
        y: 24
        width: empty.width
        spacing: 8
        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "liveTv"
            size: 40
            color: empty.ink
            opacity: 0.3
        }
        KitText {
            objectName: "episodesComingSoon"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.detailEpisodesComingSoon
            color: Qt.rgba(empty.ink.r, empty.ink.g, empty.ink.b, 0.54)
            font.pixelSize: KitMetrics.typography.bodySmall
        }
    }
}
