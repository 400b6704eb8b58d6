import QtQuick
import Velnoria
import Velnoria.Core

// While a play request resolves: the close bar, the artwork with a spinner,
// the title and subtitle.
FocusScope {
    id: body
    objectName: "player-pending-body"

    property var item
    signal close()

    // Films (2) and series (3) get a poster, everything else a square cover.
    readonly property bool isVideo: item ? (item.kind === 2 || item.kind === 3) : false

    PlayerControlBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        focus: true
        actions: []
        onLeadingPressed: body.close()
    }

    Column {
        id: column
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(420, body.width - 48)
        spacing: 0

        Item {
            id: stage
            width: parent.width
            height: parent.height - title.height - subtitle.height - 22
            ArtworkImage {
                id: art
                readonly property real ratio: body.isVideo ? 2 / 3 : 1
                height: Math.min(stage.height, stage.width / ratio)
                width: height * ratio
                anchors.centerIn: parent
                artSeed: body.item ? body.item.artSeed : 0
                artworkUrl: body.item && body.item.artworkUrl ? body.item.artworkUrl : ""
                placeholderIcon: body.isVideo ? "film" : "musicNote"
                borderRadius: 24
            }
            KitSpinner {
                anchors.centerIn: art
                radius: 16
                color: "white"
                Accessible.role: Accessible.Indicator
                Accessible.name: L10n.playerOverlayBuffering
            }
        }
        Item { width: 1; height: 16 }
        KitText {
            id: title
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: body.item ? body.item.title : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 24
            font.weight: Font.DemiBold
            color: "white"
        }
        Item { width: 1; height: 6 }
        KitText {
            id: subtitle
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: body.item ? body.item.subtitle : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.rgba(1, 1, 1, 0.54)
        }
    }
}
