pragma Singleton
import QtQuick
import Velnoria.Core

// AddToPlaylistSheet.show(item): `item` is a catalog item or its id; the
// route completes when the sheet closes (at once when a guest was asked to
// sign in instead).
QtObject {
    // Made on first use, by file: a singleton naming a type of its own
    // module is a cycle for the type loader.
    property Component content: null

    function contentComponent() {
        if (content === null) content = Qt.createComponent("AddToPlaylistContent.qml")
        return content
    }

    function show(item) {
        // A guest is asked to sign in instead, where playlists are kept on
        // the service.
        if (PlaylistSheetGate.askGuestToSignIn()) return Promise.resolve(undefined)
        const id = typeof item === "string" ? item : item.id
        return ModalController.showAppSheet(contentComponent(), { title: L10n.playlistAddTitle, properties: { itemId: id } })
    }
}
