import QtQuick
import QtQuick.Layouts
import Velnoria
import Velnoria.Core

// One result as a row: artwork, title and subtitle, then the duration and the
// quick download and play buttons when given. Tap opens, long press and a
// secondary click preview.
MediaFocusable {
    id: row

    property var item: ({})
    property string durationText: ""
    property bool playShown: false
    property bool quickDownloadShown: false

    signal tap()
    signal play()
    signal quickDownload()
    signal preview()

    readonly property string title: item.title !== undefined ? String(item.title) : ""
    // A film's or series' subtitle in the interface language's digits, as on its card.
    readonly property string subtitle: FocusKit.displaySubtitle(item.subtitle !== undefined ? String(item.subtitle) : "",
                                                                item.kind, L10n.localeName)
    readonly property color dim: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.54)

    implicitHeight: 64
    radius: 14
    longPressEnabled: true
    secondaryClickEnabled: true
    semanticLabel: subtitle !== "" ? title + (L10n.localeName === "fa" ? "، " : ", ") + subtitle : title
    onTapped: row.tap()
    onLongPressed: row.preview()
    onSecondaryClicked: row.preview()

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 12
        ArtworkImage {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            artSeed: row.item.artSeed !== undefined ? row.item.artSeed : 0
            artworkUrl: row.item.artworkUrl ? String(row.item.artworkUrl) : ""
            borderRadius: 8
            circle: FocusKit.shapeOf(row.item.kind) === 2
            placeholderIcon: FocusKit.glyphFor(row.item.kind)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            KitText {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: KitMetrics.typography.bodyMedium
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            KitText {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                font.pixelSize: KitMetrics.typography.bodySmall
                color: row.dim
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
        }
        KitText {
            visible: row.durationText !== ""
            text: row.durationText
            font.pixelSize: KitMetrics.typography.bodySmall
            color: row.dim
        }
        AppIconButton {
            objectName: "explore-row-download"
            visible: row.quickDownloadShown
            icon: "arrowDownCircle"
            label: L10n.texts.kitFocusCardQuickDownload(row.title)
            onPressed: row.quickDownload()
        }
        AppIconButton {
            objectName: "explore-row-play"
            visible: row.playShown
            icon: "playFilled"
            label: L10n.texts.kitFocusCardPlay(row.title)
            onPressed: row.play()
        }
    }
}
