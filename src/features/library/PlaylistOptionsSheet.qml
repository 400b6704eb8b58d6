pragma Singleton
import QtQuick
import Velnoria.Core

// PlaylistOptionsSheet.show(id, name, showOpen, afterDelete): Open, Rename
// and Delete of one playlist, local or on the service only.
QtObject {
    property Component content: null

    function contentComponent() {
        if (content === null) content = Qt.createComponent("PlaylistOptionsContent.qml")
        return content
    }

    function show(id, name, showOpen, afterDelete) {
        return ModalController.showAppSheet(contentComponent(), {
            properties: { playlistId: id, playlistName: name, showOpen: showOpen !== false,
                          afterDelete: afterDelete !== undefined ? afterDelete : null }
        })
    }
}
