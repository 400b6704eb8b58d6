import QtQuick
import Velnoria
import Velnoria.Core

// The episodes of the current series, one season at a time: a chip per
// season, then the season's episodes with a check when watched and a bar
// while partly watched. Choosing one plays it and closes the sheet.
Column {
    id: sheet
    objectName: "episode-picker-sheet"

    property AppModalRoute modalRoute: null
    // Set by the sheet's properties once it is made, so not required.
    property PlayerOverlayModel model: null
    readonly property var rows: model ? model.episodeRows() : []
    property int seasonIndex: {
        for (let i = 0; i < rows.length; ++i) if (rows[i].current) return rows[i].season
        return 0
    }
    readonly property var seasons: {
        const out = []
        for (let i = 0; i < rows.length; ++i)
            if (out.length === 0 || out[out.length - 1].season !== rows[i].season)
                out.push({ season: rows[i].season, label: rows[i].seasonLabel })
        return out
    }
    readonly property var shown: rows.filter(r => r.season === sheet.seasonIndex)

    palette.windowText: AppModalTokens.text
    spacing: 12

    SheetHeading {
        width: sheet.width
        text: L10n.playerOverlayEpisodes
    }
    Flow {
        width: sheet.width
        spacing: 8
        Repeater {
            model: sheet.seasons
            delegate: AppChip {
                required property var modelData
                objectName: "episode-picker-season-" + modelData.season
                label: modelData.label
                selected: modelData.season === sheet.seasonIndex
                onPressed: sheet.seasonIndex = modelData.season
            }
        }
    }
    // A focus section per season, so focus memory stays with each season:
    // the episode last focused in a season is where focus comes back to.
    SectionFocusScope {
        id: section
        sectionId: "episode-picker-s" + sheet.seasonIndex
        width: sheet.width
        height: list.height
        focus: true
        ListView {
            id: list
            width: parent.width
            height: Math.min(contentHeight, (sheet.Window.height || 800) / 2)
            clip: true
            focus: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            model: sheet.shown
            // Each season's list starts at the episode last focused in it,
            // set before a row takes the focus and is remembered instead.
            onModelChanged: {
                const at = sheet.shown.map(e => e.id).indexOf(SectionFocusRegistry.lastItem("episode-picker-s" + sheet.seasonIndex))
                currentIndex = at < 0 ? 0 : at
            }
            delegate: SectionFocusItem {
                id: row
                required property var modelData
                required property int index
                objectName: "episode-picker-" + modelData.id
                itemKey: modelData.id
                plain: false
                frameRadius: 12
                // The list clips: the frame goes round the row's own edge,
                // the tile standing that far inside it.
                frameInset: 0
                semanticLabel: modelData.rowLabel
                width: list.width
                height: 56 + 2 * FocusKit.metrics.frameInset
                onActivated: row.pick()
                function pick() {
                    sheet.model.playEpisodeAt(row.modelData.season, row.modelData.episode)
                    if (sheet.modalRoute) sheet.modalRoute.pop(null)
                }
                Rectangle {
                    id: tile
                    anchors.fill: parent
                    anchors.margins: FocusKit.metrics.frameInset
                    radius: 12 - FocusKit.metrics.frameInset
                    color: Theme.glassColor
                }
                KitIcon {
                    id: glyph
                    anchors.left: tile.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: tile.verticalCenter
                    name: row.modelData.watched ? "checkCircle" : "playCircle"
                    color: AppModalTokens.text
                    size: 22
                }
                Column {
                    anchors.left: glyph.right
                    anchors.leftMargin: 12
                    anchors.right: tile.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: tile.verticalCenter
                    spacing: 6
                    KitText {
                        width: parent.width
                        text: row.modelData.rowLabel
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Rectangle {
                        visible: row.modelData.progress > 0 && !row.modelData.watched
                        width: parent.width
                        height: 3
                        radius: 2
                        color: Qt.rgba(AppModalTokens.text.r, AppModalTokens.text.g, AppModalTokens.text.b, 0.2)
                        Rectangle {
                            width: parent.width * row.modelData.progress
                            height: parent.height
                            radius: 2
                            color: Theme.accent
                        }
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: row.pick() }
            }
        }
    }
}
