import QtQuick
import Velnoria
import Velnoria.Core

// The card of one catalog item in rails and grids: artwork, title, subtitle
// and a meta line (views · release date), optional play and quick-download
// buttons on the artwork, a preview on long press or right click. One focus
// stop and one accessible button. `item` is a MediaItem or an object with
// its fields (title, subtitle, kind, artSeed, artworkUrl, views, releasedAt).
// Rows size themselves with FocusKit.heightFor(shape, Theme.textScale, width),
// which leaves 12 px below the card.
MediaFocusable {
    id: card

    property var item: ({})
    property int shape: FocusKit.shapeOf(item.kind)
    property bool playEnabled: false
    property bool quickDownloadEnabled: false
    property bool previewEnabled: false

    signal playRequested()
    signal quickDownloadRequested()
    signal previewRequested()

    readonly property bool isCircle: shape === 2
    readonly property string title: item.title !== undefined ? String(item.title) : ""
    readonly property string displaySubtitle: FocusKit.displaySubtitle(
        item.subtitle !== undefined ? String(item.subtitle) : "", item.kind, L10n.localeName)
    readonly property var meta: FocusKit.metaLine(item.views, item.releasedAt, L10n.localeName)
    readonly property real artworkHeight: FocusKit.artworkHeight(shape, width)
    readonly property real textScale: Theme.textScale
    readonly property color secondaryColor: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b,
                                                    FocusKit.metrics.subtitleAlpha)

    implicitWidth: 140
    height: artworkHeight + FocusKit.metrics.cardGap + FocusKit.textColumnHeight(textScale)
            + FocusKit.metaHeight(shape, textScale)
    radius: FocusKit.metrics.cardRadius
    longPressEnabled: previewEnabled
    secondaryClickEnabled: previewEnabled
    semanticLabel: FocusKit.cardLabel(title, displaySubtitle, shape, item.views, item.releasedAt, L10n.localeName)
    onLongPressed: previewRequested()
    onSecondaryClicked: previewRequested()

    ArtworkImage {
        id: artwork
        width: card.width
        height: card.artworkHeight
        artSeed: card.item.artSeed !== undefined ? card.item.artSeed : 0
        artworkUrl: card.item.artworkUrl ? String(card.item.artworkUrl) : ""
        borderRadius: FocusKit.metrics.cardRadius
        circle: card.isCircle
        placeholderIcon: FocusKit.glyphFor(card.item.kind)
    }

    // Placed by hand where a Column would put them: cards are built a
    // screenful at a time, and a positioner is one more item and layout pass
    // for each.
    KitText {
        id: titleText
        objectName: "cardTitle"
        y: card.artworkHeight + FocusKit.metrics.cardGap
        width: card.width
        text: card.title
        color: Theme.textColor
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: card.isCircle ? Text.AlignHCenter : Text.AlignLeft
        font.pixelSize: KitMetrics.typography.bodyMedium
        font.weight: FocusKit.metrics.cardTitleWeight
    }
    KitText {
        objectName: "cardSubtitle"
        y: titleText.y + titleText.height + FocusKit.metrics.titleSubtitleGap
        width: card.width
        text: card.displaySubtitle
        color: card.secondaryColor
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: card.isCircle ? Text.AlignHCenter : Text.AlignLeft
        font.pixelSize: KitMetrics.typography.bodySmall
    }

    // Its content is part of the card's label already. Its parts stand where
    // a row would put them, chained by anchors (which mirror in Persian as a
    // row does): texts whole pixels wide at the top of the line, the eye
    // centred on the taller of the line and the text (a Persian line is
    // taller than the row), and the date taking the width that is left and
    // eliding. The separator is its own item, so the bidirectional order of
    // a Persian line cannot move it to the far side of the count.
    Item {
        id: metaRow
        objectName: "cardMeta"
        readonly property bool hasViews: card.meta.views !== ""
        readonly property bool hasDate: card.meta.date !== ""
        visible: !card.isCircle
        y: card.artworkHeight + FocusKit.metrics.cardGap + FocusKit.textColumnHeight(card.textScale)
        width: card.width
        height: FocusKit.metaHeight(card.shape, card.textScale)
        Accessible.ignored: true

        // The count, its eye and the separator, built only for an item
        // that has a count: most rails show dates alone.
        Loader {
            id: viewsPart
            active: metaRow.hasViews
            anchors.left: parent.left
            height: metaRow.height
            sourceComponent: Item {
                implicitWidth: eye.width + views.anchors.leftMargin + views.width + separator.width

                KitIcon {
                    id: eye
                    anchors.left: parent.left
                    name: "eye"
                    size: FocusKit.metrics.metaIconSize
                    height: Math.max(metaRow.height, views.height)
                    color: card.secondaryColor
                }
                KitText {
                    id: views
                    objectName: "cardViews"
                    anchors.left: eye.right
                    anchors.leftMargin: FocusKit.metrics.metaIconGap
                    width: Math.ceil(implicitWidth)
                    height: Math.ceil(implicitHeight)
                    text: card.meta.views
                    color: card.secondaryColor
                    font.pixelSize: FocusKit.metrics.metaFontSize
                    lineHeight: FocusKit.metrics.metaLineHeight
                    maximumLineCount: 1
                }
                KitText {
                    id: separator
                    visible: metaRow.hasDate
                    anchors.left: views.right
                    width: Math.ceil(implicitWidth)
                    height: Math.ceil(implicitHeight)
                    text: L10n.kitFocusMetaSeparator
                    color: card.secondaryColor
                    font.pixelSize: FocusKit.metrics.metaFontSize
                    lineHeight: FocusKit.metrics.metaLineHeight
                }
            }
        }
        KitText {
            objectName: "cardDate"
            visible: metaRow.hasDate
            anchors.left: metaRow.hasViews ? viewsPart.right : parent.left
            width: Math.max(0, metaRow.width - (metaRow.hasViews ? viewsPart.width : 0))
            height: Math.ceil(implicitHeight)
            text: card.meta.date
            color: card.secondaryColor
            font.pixelSize: FocusKit.metrics.metaFontSize
            lineHeight: FocusKit.metrics.metaLineHeight
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
    }

    // Built only for a card that has actions: a rail of plain cards makes
    // none of their parts.
    Loader {
        id: actions
        active: card.playEnabled || card.quickDownloadEnabled
        anchors.right: parent.right
        anchors.rightMargin: item ? item.geometry.endInset : 0
        sourceComponent: CardActionGroup {
            playEnabled: card.playEnabled
            quickDownloadEnabled: card.quickDownloadEnabled
            title: card.title
            artworkHeight: card.artworkHeight
            onPlayRequested: card.playRequested()
            onQuickDownloadRequested: card.quickDownloadRequested()
        }
    }
}
