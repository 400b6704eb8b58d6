import QtQuick
import Velnoria
import Velnoria.Core

// The artist's "About" card: a portrait placeholder, the text (eight lines
// while collapsed), an optional note, and More / Less when it may collapse.
Rectangle {
    id: card

    property real artSeed: 0
    property string text: ""
    property bool collapsible: false
    property string note: ""
    // View state only: whether a collapsible card shows its whole text.
    property bool expanded: false

    readonly property bool clamped: collapsible && !expanded

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.glassColor
    border.width: 1
    border.color: Theme.divider

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32

        Row {
            spacing: 12
            ArtworkImage {
                width: 48
                height: 48
                artSeed: card.artSeed
                artworkUrl: ""
                circle: true
                borderRadius: 24
                placeholderIcon: "person"
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.detailAbout
                color: Theme.textColor
                font.pixelSize: KitMetrics.typography.titleMedium
                font.weight: Font.Bold
            }
        }
        Item { width: 1; height: 12 }
        KitText {
            objectName: "about-card-text"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: card.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            // 1.4 times the font size, not 1.4 times the font's own spacing.
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.round(1.4 * font.pixelSize)
            maximumLineCount: card.clamped ? 8 : 100000
            elide: Text.ElideRight
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
        }
        Item { width: 1; height: 8; visible: card.note !== "" }
        Row {
            objectName: "about-card-note"
            visible: card.note !== ""
            width: parent.width
            spacing: 6
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "sparkle"
                size: 14
                color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.5)
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 20
                horizontalAlignment: Text.AlignLeft
                text: card.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.55)
                font.pixelSize: KitMetrics.typography.bodySmall
            }
        }
        Item { width: 1; height: 8; visible: card.collapsible }
        AppTextButton {
            objectName: "about-card-toggle"
            visible: card.collapsible
            label: card.expanded ? L10n.detailAboutLess : L10n.detailAboutMore
            onPressed: card.expanded = !card.expanded
        }
    }
}
