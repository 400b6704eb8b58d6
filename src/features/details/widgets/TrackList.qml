import QtQuick
import Velnoria
import Velnoria.Core

// The rows of a track list on one glass card: the focus section `sectionId`,
// each row known to it by its item's id, so the list is entered again at the
// row last focused. Up and Down move between rows.
SectionFocusScope {
    id: list

    property var items: []
    property var showSubtitle: function(index) { return false }
    property bool canAddToPlaylist: true
    // function(index, forceMethodChoice): a row's download; null for none.
    property var downloadAction: null
    property bool downloadsDisabled: false
    // Each row's download state by index ("", "active", "done").
    property var downloadStates: []
    property var detailSectionId: sectionId

    signal tapped(int index)

    height: column.height

    // Not clipped, so a row's focus ring shows whole.
    Rectangle {
        anchors.fill: column
        radius: 12
        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
        visible: repeater.count > 0
    }

    Column {
        id: column
        width: list.width
        Repeater {
            id: repeater
            model: list.items
            delegate: SectionFocusItem {
                id: cell
                required property var modelData
                required property int index
                readonly property Item row: trackRow
                itemKey: modelData.id
                width: column.width
                height: trackRow.height
                TrackRow {
                    id: trackRow
                    objectName: "track-" + cell.modelData.id
                    width: cell.width
                    item: cell.modelData
                    position: cell.index
                    showSubtitle: list.showSubtitle(cell.index)
                    canAddToPlaylist: list.canAddToPlaylist
                    downloadsDisabled: list.downloadsDisabled
                    downloadState: cell.index < list.downloadStates.length ? list.downloadStates[cell.index] : ""
                    downloadAction: typeof list.downloadAction === "function"
                                    ? function() { list.downloadAction(cell.index, false) } : null
                    downloadLongPressAction: typeof list.downloadAction === "function"
                                             ? function() { list.downloadAction(cell.index, true) } : null
                    onTapped: list.tapped(cell.index)
                    onAddToPlaylist: AddToPlaylistSheet.show(cell.modelData)
                    Keys.onDownPressed: (event) => event.accepted = list.move(cell.index + 1)
                    Keys.onUpPressed: (event) => event.accepted = list.move(cell.index - 1)
                }
            }
        }
    }

    function move(index) {
        if (index < 0 || index >= repeater.count) return false
        repeater.itemAt(index).row.forceActiveFocus(Qt.TabFocusReason)
        return true
    }
}
