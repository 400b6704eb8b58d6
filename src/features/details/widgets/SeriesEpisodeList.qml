import QtQuick
import Velnoria
import Velnoria.Core

// The selected season's episodes, one EpisodeTile each, keyed by episode id;
// it does not scroll itself and is as tall as its tiles. `episodes` is the
// series state's episode model (roles episodeId, number, titleLine,
// durationText, semanticLabel, caption, progress, thumbnailUrl,
// downloadLabel, downloadState) or a list of such objects. Up and Down walk
// the tiles and leave the list at its ends.
SectionFocusScope {
    id: list

    property var episodes: []
    // The series' art seed; each thumbnail adds its episode number.
    property real artSeed: 0
    property bool downloadsDisabled: false
    property var detailSectionId: sectionId

    signal play(string episodeId)
    signal longPress(string episodeId)
    signal download(string episodeId)
    signal downloadLongPress(string episodeId)

    implicitHeight: column.height
    height: implicitHeight

    Column {
        id: column
        width: list.width
        Repeater {
            id: repeater
            model: list.episodes
            delegate: SectionFocusItem {
                id: cell
                required property var model
                required property int index
                // A list of objects hands each one over as modelData.
                readonly property var row: cell.model.episodeId !== undefined ? cell.model : cell.model.modelData
                readonly property Item tile: tile
                itemKey: row.episodeId
                width: column.width
                height: tile.implicitHeight
                EpisodeTile {
                    id: tile
                    objectName: "episode-" + cell.row.episodeId
                    width: cell.width
                    height: implicitHeight
                    episode: cell.row
                    artSeed: list.artSeed
                    progress: cell.row.progress !== undefined ? cell.row.progress : 0
                    caption: cell.row.caption !== undefined ? cell.row.caption : ""
                    thumbnailUrl: cell.row.thumbnailUrl !== undefined ? cell.row.thumbnailUrl : ""
                    downloadsDisabled: list.downloadsDisabled
                    downloadAction: list.downloadsDisabled ? null : function() { list.download(cell.row.episodeId) }
                    downloadLongPressAction: list.downloadsDisabled ? null
                                                                    : function() { list.downloadLongPress(cell.row.episodeId) }
                    onTapped: list.play(cell.row.episodeId)
                    onLongPressed: list.longPress(cell.row.episodeId)
                }
            }
        }
    }

    function holds(ancestor) {
        for (let p = list.Window.activeFocusItem; p; p = p.parent)
            if (p === ancestor) return true
        return false
    }
    function move(forward) {
        let at = -1
        for (let i = 0; i < repeater.count && at < 0; ++i)
            if (holds(repeater.itemAt(i))) at = i
        const next = at + (forward ? 1 : -1)
        if (at < 0 || next < 0 || next >= repeater.count) return false
        repeater.itemAt(next).tile.forceActiveFocus(Qt.TabFocusReason)
        return true
    }
    Keys.onDownPressed: (event) => event.accepted = move(true)
    Keys.onUpPressed: (event) => event.accepted = move(false)
}
