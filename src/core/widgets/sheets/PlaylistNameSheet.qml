pragma Singleton
import QtQuick
import Velnoria.Core

// PlaylistNameSheet.show(title, initialName): completes with the trimmed
// non-empty name, undefined when dismissed.
QtObject {
    // Made on first use, by file: a singleton naming a type of its own
    // module is a cycle for the type loader.
    property Component content: null

    function contentComponent() {
        if (content === null) content = Qt.createComponent("PlaylistNameContent.qml")
        return content
    }

    function show(title, initialName) {
        return ModalController.showAppSheet(contentComponent(), {
            properties: { title: title, initialName: initialName !== undefined ? initialName : "" }
        })
    }
}
