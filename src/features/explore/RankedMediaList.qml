import QtQuick
import QtQuick.Layouts
import Velnoria
import Velnoria.Core

// A titled column of item rows, numbered (ranked) or marked with the kind's
// glyph (the recently viewed list).
Column {
    id: block

    property string sectionId: ""
    property string title: ""
    property var items: []
    property string actionLabel: ""
    property real padding: 16
    property bool ranked: true
    // For the page's digits.
    property ExploreScreenState rules: null

    signal seeAll()
    signal open(int index)

    spacing: 12

    GlassSectionHeader {
        width: parent.width
        height: Math.max(44, implicitHeight)
        title: block.title
        actionLabel: block.actionLabel
        actionEnabled: block.actionLabel !== ""
        leftPadding: block.padding
        rightPadding: block.padding
        onAction: block.seeAll()
    }
    SectionFocusScope {
        visible: block.items.length > 0
        sectionId: block.sectionId
        x: block.padding
        width: parent.width - 2 * block.padding
        height: visible ? rows.height : 0
        Column {
            id: rows
            width: parent.width
            spacing: 8
            Repeater {
                model: block.items
                delegate: SectionFocusItem {
                    id: cell
                    required property var modelData
                    required property int index
                    readonly property string subtitle: FocusKit.displaySubtitle(
                        modelData.subtitle !== undefined ? String(modelData.subtitle) : "", modelData.kind, L10n.localeName)
                    itemKey: modelData.id
                    width: rows.width
                    height: 68
                    MediaFocusable {
                        width: parent.width
                        height: 68
                        radius: 14
                        semanticLabel: cell.subtitle !== "" ? cell.modelData.title + (L10n.localeName === "fa" ? "، " : ", ") + cell.subtitle
                                                             : cell.modelData.title
                        onTapped: block.open(cell.index)
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: Qt.rgba(1, 1, 1, 0.05)
                        }
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            spacing: 12
                            KitText {
                                visible: block.ranked
                                Layout.preferredWidth: 28
                                text: block.rules ? block.rules.digits(cell.index + 1) : String(cell.index + 1)
                                font.pixelSize: KitMetrics.typography.titleMedium
                                font.bold: true
                                horizontalAlignment: Text.AlignHCenter
                            }
                            KitIcon {
                                visible: !block.ranked
                                name: FocusKit.glyphFor(cell.modelData.kind)
                                size: 20
                                color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.7)
                            }
                            ArtworkImage {
                                Layout.preferredWidth: 44
                                Layout.preferredHeight: 44
                                artSeed: cell.modelData.artSeed !== undefined ? cell.modelData.artSeed : 0
                                artworkUrl: cell.modelData.artworkUrl ? String(cell.modelData.artworkUrl) : ""
                                borderRadius: 8
                                placeholderIcon: block.ranked ? FocusKit.glyphFor(cell.modelData.kind) : ""
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                KitText {
                                    Layout.fillWidth: true
                                    text: cell.modelData.title
                                    textFormat: Text.PlainText
                                    font.pixelSize: KitMetrics.typography.bodyMedium
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    horizontalAlignment: Text.AlignLeft
                                }
                                KitText {
                                    Layout.fillWidth: true
                                    visible: cell.subtitle !== ""
                                    text: cell.subtitle
                                    textFormat: Text.PlainText
                                    font.pixelSize: KitMetrics.typography.bodySmall
                                    opacity: 0.54
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
