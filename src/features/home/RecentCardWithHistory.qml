import QtQuick
import Velnoria
import Velnoria.Core

// A continue-watching card: the item's 16:9 picture with how much was
// watched along its foot, the title and the subtitle; the whole card is one
// pressable focus target that resumes the item.
MediaFocusable {
    id: card

    // A history entry: {item, progress 0..1}.
    property var entry: ({})
    readonly property var item: entry && entry.item ? entry.item : ({})
    readonly property string title: item.title !== undefined ? String(item.title) : ""
    // A film's or series' subtitle in the interface language's digits.
    readonly property string subtitle: FocusKit.displaySubtitle(item.subtitle !== undefined ? String(item.subtitle) : "",
                                                                item.kind, L10n.localeName)

    implicitHeight: column.implicitHeight
    radius: 14
    semanticLabel: L10n.texts.homeResume(title, subtitle)

    Column {
        id: column
        width: card.width
        spacing: 6

        ArtworkImage {
            objectName: "recent-card-picture"
            width: parent.width
            height: parent.width * 9 / 16
            borderRadius: 14
            artSeed: card.item.artSeed !== undefined ? card.item.artSeed : 0
            artworkUrl: card.item.backdropUrl ? String(card.item.backdropUrl)
                       : card.item.artworkUrl ? String(card.item.artworkUrl) : ""
            placeholderIcon: "playCircle"
            // White over a faint white track, 4 high along the bottom edge.
            ResumeFractionBar {
                objectName: "recent-card-progress"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 4
                cornerRadius: 0
                trackColor: Qt.rgba(1, 1, 1, 0.24)
                fillColor: "white"
                fraction: card.entry && card.entry.progress !== undefined ? card.entry.progress : 0
            }
        }
        KitText {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font.pixelSize: KitMetrics.typography.bodyMedium
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
        KitText {
            width: parent.width
            visible: card.subtitle !== ""
            text: card.subtitle
            textFormat: Text.PlainText
            font.pixelSize: KitMetrics.typography.bodySmall
            opacity: 0.54
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
    }
}
