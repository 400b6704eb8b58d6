pragma Singleton
import QtQuick
import Velnoria.Core

// AddToPlaylistSheet.show(item): `item` is a catalog item or its id; the
// route completes when the sheet closes.
QtObject {
    // Made on first use, by file: a singleton naming a type of its own
    // module is a cycle for the type loader.
    property Component content: null

    function contentComponent() {
        if (content === null) content = Qt.createComponent("AddToPlaylistContent.qml")
        return content
    }

    function show(item) {
        const id = typeof item === "string" ? item : item.id
        return ModalController.showAppSheet(contentComponent(), { title: L10n.playlistAddTitle, properties: { itemId: id } })
    }
}
