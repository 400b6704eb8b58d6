import QtQuick
import Velnoria
import Velnoria.Core

// A focus section of track rows; Up and Down move between rows.
FocusScope {
    id: list

    property string sectionId: ""
    property var items: []
    property var showSubtitle: function(index) { return false }
    property bool canAddToPlaylist: true
    // function(index, forceMethodChoice): a row's download; null for none.
    property var downloadAction: null
    property bool downloadsDisabled: false
    property var detailSectionId: sectionId

    signal tapped(int index)

    height: column.height
    activeFocusOnTab: false

    Column {
        id: column
        width: list.width
        Repeater {
            id: repeater
            model: list.items
            delegate: TrackRow {
                required property var modelData
                required property int index
                objectName: "track-" + modelData.id
                width: column.width
                item: modelData
                position: index
                focus: index === 0
                showSubtitle: list.showSubtitle(index)
                canAddToPlaylist: list.canAddToPlaylist
                downloadsDisabled: list.downloadsDisabled
                downloadAction: typeof list.downloadAction === "function"
                                ? function() { list.downloadAction(index, false) } : null
                downloadLongPressAction: typeof list.downloadAction === "function"
                                         ? function() { list.downloadAction(index, true) } : null
                onTapped: list.tapped(index)
                onAddToPlaylist: AddToPlaylistSheet.show(modelData)
                Keys.onDownPressed: (event) => event.accepted = list.move(index + 1)
                Keys.onUpPressed: (event) => event.accepted = list.move(index - 1)
            }
        }
    }

    function move(index) {
        if (index < 0 || index >= repeater.count) return false
        repeater.itemAt(index).forceActiveFocus(Qt.TabFocusReason)
        return true
    }
}
