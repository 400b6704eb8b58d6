import QtQuick
import Velnoria
import Velnoria.Core

// The preview sheet of a card: artwork, title, subtitle, views and date, the
// description, then Play (the first focus when offered), Download and
// Details (the first focus without Play). Each action closes the sheet
// first, then runs; an action left null hides its button.
FocusScope {
    id: preview

    property AppModalRoute modalRoute: null
    property var item: ({})

    property var detailsAction: null
    property var playAction: null
    property var downloadAction: null

    readonly property bool canPlay: typeof playAction === "function"
    readonly property bool canDownload: typeof downloadAction === "function"
    readonly property int shape: FocusKit.shapeOf(item.kind)
    // A sheet is dark under either theme: its texts take the modal palette.
    readonly property color secondaryColor: Qt.rgba(AppModalTokens.text.r, AppModalTokens.text.g, AppModalTokens.text.b, 0.54)
    readonly property var meta: FocusKit.metaLine(item.views, item.releasedAt, L10n.localeName)
    // In the interface's direction, each part isolated (a leading Latin count
    // would otherwise turn a Persian line left to right).
    readonly property string metaText: DetailKit.metaLineText([meta.views !== "" ? L10n.texts.kitFocusCardViews(meta.views) : "",
                                                               meta.date])
    readonly property string description: item.description ? String(item.description).trim() : ""

    function run(action) {
        if (modalRoute) modalRoute.pop()
        if (typeof action === "function") action()
    }

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 4 + 16

    Column {
        id: column
        x: 16
        y: 4
        width: preview.width - 32
        spacing: 20

        Row {
            width: parent.width
            spacing: 16
            ArtworkImage {
                id: artwork
                width: 104
                height: preview.shape === 1 ? 156 : 104
                artSeed: preview.item.artSeed !== undefined ? preview.item.artSeed : 0
                artworkUrl: preview.item.artworkUrl ? String(preview.item.artworkUrl) : ""
                circle: preview.shape === 2
                borderRadius: 12
                placeholderIcon: FocusKit.glyphFor(preview.item.kind)
            }
            Column {
                width: parent.width - artwork.width - 16
                KitText {
                    objectName: "preview-title"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: preview.item.title || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: KitMetrics.typography.titleMedium
                    font.weight: Font.Bold
                    color: AppModalTokens.text
                }
                Item { width: 1; height: 4; visible: subtitle.visible }
                KitText {
                    id: subtitle
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    visible: text !== ""
                    text: FocusKit.displaySubtitle(preview.item.subtitle || "", preview.item.kind, L10n.localeName)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: KitMetrics.typography.bodyMedium
                    color: preview.secondaryColor
                }
                Item { width: 1; height: 6; visible: metaLine.visible }
                KitText {
                    id: metaLine
                    objectName: "preview-meta"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    visible: text !== ""
                    text: preview.metaText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: KitMetrics.typography.bodySmall
                    color: preview.secondaryColor
                }
                Item { width: 1; height: 8; visible: descriptionText.visible }
                KitText {
                    id: descriptionText
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    visible: text !== ""
                    text: preview.description
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.pixelSize: KitMetrics.typography.bodySmall
                    color: AppModalTokens.text
                }
            }
        }

        Column {
            anchors.left: parent.left
            width: Math.min(parent.width, 260)
            spacing: 10
            AppButton {
                objectName: "preview-play"
                visible: preview.canPlay
                width: parent.width
                icon: "play"
                label: L10n.detailPlay
                style: KitEnums.AppButtonStyle.primary
                autofocus: preview.canPlay
                onPressed: preview.run(preview.playAction)
            }
            AppButton {
                objectName: "preview-download"
                visible: preview.canDownload
                width: parent.width
                icon: "arrowDownCircle"
                label: L10n.detailDownload
                style: KitEnums.AppButtonStyle.secondary
                onPressed: preview.run(preview.downloadAction)
            }
            AppButton {
                objectName: "preview-details"
                width: parent.width
                icon: "info"
                label: L10n.detailDetails
                style: KitEnums.AppButtonStyle.secondary
                autofocus: !preview.canPlay
                onPressed: preview.run(preview.detailsAction)
            }
        }
    }
}
