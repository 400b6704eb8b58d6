import QtQuick
import Velnoria
import Velnoria.Core

// The rows of the playlist options sheet.
Column {
    id: sheet

    property AppModalRoute modalRoute: null
    property string playlistId: ""
    property string playlistName: ""
    property bool showOpen: true
    property var afterDelete: null

    palette.windowText: AppModalTokens.text

    function close() { if (sheet.modalRoute && !sheet.modalRoute.done) sheet.modalRoute.pop() }
    function runAfterDelete() { if (typeof sheet.afterDelete === "function") sheet.afterDelete() }

    function open() {
        close()
        Navigation.go("/library/playlist/" + Router.encodeSegment(sheet.playlistId))
    }
    function rename() {
        const id = sheet.playlistId
        const current = PlaylistActions.currentName(id, sheet.playlistName)
        close()
        PlaylistNameSheet.show(L10n.libraryRenamePlaylist, current).then(function (name) {
            if (name !== undefined && name !== null) PlaylistActions.rename(id, name)
        })
    }
    function remove() {
        const id = sheet.playlistId
        const name = PlaylistActions.currentName(id, sheet.playlistName)
        const after = sheet.afterDelete
        ModalController.showAppDialog({
            title: L10n.texts.libraryDeleteTitle(name),
            message: L10n.libraryDeleteMessage,
            actions: [
                { label: L10n.libraryCancel, onPressed: function (dialog) { dialog.pop(false) } },
                { label: L10n.libraryDelete, destructive: true, onPressed: function (dialog) { dialog.pop(true) } }
            ]
        }).then(function (confirmed) {
            if (confirmed !== true) return
            sheet.close()
            if (PlaylistActions.isLocal(id)) {
                PlaylistActions.deletePlaylist(id)
                if (typeof after === "function") after()
            } else {
                const done = function (deleted) {
                    if (deleted !== id) return
                    PlaylistActions.remoteDeleted.disconnect(done)
                    if (typeof after === "function") after()
                }
                PlaylistActions.remoteDeleted.connect(done)
                PlaylistActions.deletePlaylist(id)
            }
        })
    }

    SheetGroup {
        width: sheet.width
        // The rows need their width: a column leaves out a row of none, and
        // the sheet would open empty.
        SheetListTile {
            objectName: "playlist-option-open"
            width: parent.width
            visible: sheet.showOpen
            focus: sheet.showOpen
            title: L10n.libraryOpen
            icon: "playRectangle"
            onTapped: sheet.open()
        }
        SheetListTile {
            objectName: "playlist-option-rename"
            width: parent.width
            focus: !sheet.showOpen
            title: L10n.libraryRename
            icon: "pencil"
            onTapped: sheet.rename()
        }
        SheetListTile {
            objectName: "playlist-option-delete"
            width: parent.width
            title: L10n.libraryDelete
            icon: "delete"
            destructive: true
            onTapped: sheet.remove()
        }
    }
}
