import QtQuick
import Velnoria
import Velnoria.Core

// The user's local playlists as they were when the sheet opened, the ones
// holding the item check-marked, and a row to make a new one. Adding closes
// the sheet with a toast.
Column {
    id: playlistSheet

    property AppModalRoute modalRoute: null
    property string itemId: ""

    readonly property var m: ChromeRules.metrics

    palette.windowText: AppModalTokens.text

    function finish(text) {
        if (!playlistSheet.modalRoute || playlistSheet.modalRoute.done) return
        playlistSheet.modalRoute.pop()
        if (text !== "") ChromeToasts.show(text, ChromeToasts.Information, ChromeToasts.Bottom)
    }
    function addTo(playlistId) {
        playlistSheet.finish(playlists.addTo(playlistId))
    }
    function createAndAdd() {
        const route = playlistSheet.modalRoute
        PlaylistNameSheet.show(L10n.playlistNew).then(function (name) {
            if (typeof name !== "string" || name === "" || !route || route.done) return
            playlistSheet.finish(playlists.createAndAdd(name))
        })
    }

    AddToPlaylistModel {
        id: playlists
        itemId: playlistSheet.itemId
    }

    SheetListTile {
        objectName: "playlist-new"
        width: playlistSheet.width
        icon: "add"
        title: L10n.playlistNew
        focus: !playlists.hasPlaylists
        onTapped: playlistSheet.createAndAdd()
    }
    Item {
        visible: playlists.hasPlaylists
        width: 1
        height: playlistSheet.m.headingGap
    }
    SectionFocusScope {
        id: section
        visible: playlists.hasPlaylists
        sectionId: playlists.sectionId
        width: playlistSheet.width
        height: visible ? Math.min(list.contentHeight,
                                   playlistSheet.m.playlistListMaxShare * (playlistSheet.Window.height > 0 ? playlistSheet.Window.height : 800))
                        : 0
        focus: playlists.hasPlaylists

        ListView {
            id: list
            objectName: "playlist-list"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: playlists.rows
            focus: true
            keyNavigationEnabled: true
            // Opened again for the same item, the sheet starts on the
            // playlist left last time.
            onModelChanged: currentIndex = section.rememberedIndex(playlists.rows.map(row => row.id))
            delegate: SectionFocusItem {
                required property var modelData
                required property int index
                itemKey: modelData.id
                width: list.width
                height: tile.implicitHeight
                PickerCheckTile {
                    id: tile
                    objectName: "playlist-row-" + index
                    width: parent.width
                    height: implicitHeight
                    icon: "listNotes"
                    title: modelData.name
                    subtitle: modelData.subtitle
                    selected: modelData.selected
                    focus: true
                    onTapped: playlistSheet.addTo(modelData.id)
                }
            }
        }
    }
    KitText {
        objectName: "playlist-empty-hint"
        visible: !playlists.hasPlaylists
        width: playlistSheet.width
        leftPadding: playlistSheet.m.hintPaddingH
        rightPadding: playlistSheet.m.hintPaddingH
        topPadding: playlistSheet.m.hintPaddingTop
        bottomPadding: playlistSheet.m.hintPaddingBottom
        text: L10n.playlistEmptyHint
        color: Qt.rgba(AppModalTokens.text.r, AppModalTokens.text.g, AppModalTokens.text.b, playlistSheet.m.hintAlpha)
        font.pixelSize: KitMetrics.typography.bodySmall
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
}
