import QtQuick
import Velnoria
import Velnoria.Core

// A catalog item kept for offline browsing; tapping it opens the item. The
// focus stop around it (an item of the offline section) draws the focus frame
// and opens it by key.
Item {
    id: tile

    required property var entry
    required property DownloadsController controller

    implicitHeight: 64
    objectName: "offline-" + (entry.mediaId || "")

    Item {
        id: body
        anchors.fill: parent
        TapHandler { onTapped: tile.controller.openOffline(tile.entry.mediaId) }

        ArtworkImage {
            id: art
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            borderRadius: 8
            artSeed: tile.entry.artSeed || 0
        }
        Column {
            anchors.left: art.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            KitText {
                width: parent.width
                text: tile.entry.title || ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
            }
            KitText {
                width: parent.width
                text: tile.entry.subtitle || ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                opacity: 0.7
            }
        }
    }
}
