import QtQuick
import Velnoria
import Velnoria.Core

// The preview sheet of a card: artwork, title and subtitle, then Details
// (the first focus) and, when the item can play from here, Play.
FocusScope {
    id: preview

    property AppModalRoute modalRoute: null
    property var item: ({})
    property bool canPlay: false

    property var detailsAction: null
    property var playAction: null

    // The sheet closes first, then the action runs.
    function run(action) {
        if (modalRoute) modalRoute.pop()
        if (typeof action === "function") action()
    }

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16
        y: 16
        width: preview.width - 32
        spacing: 16
        Row {
            width: parent.width
            spacing: 16
            ArtworkImage {
                width: 104
                height: preview.item.kind === 2 || preview.item.kind === 3 ? 156 : 104
                artSeed: preview.item.artSeed !== undefined ? preview.item.artSeed : 0
                artworkUrl: preview.item.artworkUrl ? String(preview.item.artworkUrl) : ""
                circle: preview.item.kind === 5
                borderRadius: preview.item.kind === 5 ? 52 : 12
                placeholderIcon: FocusKit.glyphFor(preview.item.kind)
            }
            Column {
                width: parent.width - 120
                spacing: 4
                KitText {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: preview.item.title || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.weight: Font.DemiBold
                    color: Theme.textColor
                }
                KitText {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    visible: text !== ""
                    text: FocusKit.displaySubtitle(preview.item.subtitle || "", preview.item.kind, L10n.localeName)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    opacity: 0.54
                    color: Theme.textColor
                }
            }
        }
        Row {
            spacing: 8
            AppButton {
                objectName: "preview-details"
                label: L10n.detailDetails
                autofocus: true
                onPressed: preview.run(preview.detailsAction)
            }
            AppButton {
                objectName: "preview-play"
                visible: preview.canPlay
                icon: "play"
                label: L10n.detailPlay
                style: KitEnums.AppButtonStyle.secondary
                onPressed: preview.run(preview.playAction)
            }
        }
    }
}
