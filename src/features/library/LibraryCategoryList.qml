import QtQuick
import Velnoria
import Velnoria.Core

// The hub's fixed categories in one, two or three grouped columns by window
// width; the Playlists row carries its count.
SectionFocusScope {
    id: list

    property real windowWidth: width
    property int playlistsCount: 0
    property string playlistsCountText: String(playlistsCount)
    signal selected(string id)

    readonly property var categories: [
        { id: "playlists", glyph: "listNotes", label: L10n.libraryCategoryPlaylists },
        { id: "songs", glyph: "musicNote", label: L10n.libraryCategorySongs },
        { id: "albums", glyph: "collections", label: L10n.libraryCategoryAlbums },
        { id: "artists", glyph: "people", label: L10n.libraryCategoryArtists },
        { id: "my-list", glyph: "bookmark", label: L10n.libraryCategoryMyList },
        { id: "continue-watching", glyph: "playCircle", label: L10n.libraryCategoryContinue },
        { id: "downloaded", glyph: "arrowDownCircle", label: L10n.libraryCategoryDownloaded }
    ]
    readonly property int columns: windowWidth >= 1024 ? 3 : windowWidth >= 600 ? 2 : 1
    readonly property int rowsPerGroup: Math.ceil(categories.length / columns)

    sectionId: "library-hub:categories"

    // The cell of the column beside `column` (the next one when `forward`)
    // at `row`, or the last of a shorter column; null at the outer columns.
    function cellBeside(column, row, forward) {
        const group = groupRepeater.itemAt(column + (forward ? 1 : -1))
        if (!group || group.cells.count === 0) return null
        return group.cells.itemAt(Math.min(row, group.cells.count - 1))
    }
    height: groups.height

    Row {
        id: groups
        width: list.width
        spacing: 16
        Repeater {
            id: groupRepeater
            model: list.columns
            Rectangle {
                id: group
                required property int index
                readonly property var members: list.categories.slice(index * list.rowsPerGroup, (index + 1) * list.rowsPerGroup)
                width: (list.width - (list.columns - 1) * 16) / list.columns
                height: column.height
                radius: 12
                color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.06)
                readonly property alias cells: cellRepeater
                Column {
                    id: column
                    width: parent.width
                    Repeater {
                        id: cellRepeater
                        model: group.members
                        SectionFocusItem {
                            id: cell
                            required property var modelData
                            required property int index
                            itemKey: modelData.id
                            plain: false
                            objectName: "library-category-" + modelData.id
                            semanticLabel: modelData.label
                            width: column.width
                            height: 48
                            onActivated: list.selected(modelData.id)
                            // Left and right go to the column beside, at the
                            // same row or, in a shorter column, its last: the
                            // columns are one list read across.
                            Keys.onPressed: (event) => {
                                if (event.modifiers !== Qt.NoModifier
                                        || (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right))
                                    return
                                const next = list.cellBeside(group.index, cell.index,
                                                             (event.key === Qt.Key_Right) !== cell.LayoutMirroring.enabled)
                                if (!next) return
                                next.forceActiveFocus()
                                event.accepted = true
                            }
                            Rectangle {
                                visible: cell.index > 0
                                x: cell.LayoutMirroring.enabled ? 0 : 56
                                width: parent.width - 56
                                height: 0.5
                                color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.16)
                            }
                            TapHandler { onTapped: list.selected(cell.modelData.id) }
                            KitIcon {
                                id: glyph
                                anchors.left: parent.left
                                anchors.leftMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                name: cell.modelData.glyph
                                size: 22
                                opacity: 0.85
                            }
                            KitText {
                                anchors.left: glyph.right
                                anchors.leftMargin: 18
                                anchors.right: count.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: cell.modelData.label
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                            }
                            KitText {
                                id: count
                                anchors.right: chevron.left
                                anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                visible: cell.modelData.id === "playlists" && list.playlistsCount > 0
                                text: list.playlistsCountText
                                opacity: 0.54
                            }
                            DirectionalChevron {
                                id: chevron
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }
        }
    }
}
