import QtQuick
import Velnoria
import Velnoria.Core

// Keeps the window title equal to the title of the most recently created
// live DocumentTitle: opening a page over another takes the title, closing it
// gives the one beneath back. An absent (undefined) title stands for the
// product name in the language in force.
Item {
    id: doc

    property var title: undefined
    property int handle: 0
    readonly property var hostWindow: Window.window

    function applyWindowTitle() {
        if (doc.hostWindow) doc.hostWindow.title = DocumentTitleStack.windowTitle
    }

    onHostWindowChanged: applyWindowTitle()
    onTitleChanged: if (handle !== 0) DocumentTitleStack.setTitle(handle, title)
    Component.onCompleted: {
        handle = DocumentTitleStack.push(title)
        applyWindowTitle()
    }
    Component.onDestruction: DocumentTitleStack.remove(handle)

    Connections {
        target: DocumentTitleStack
        function onWindowTitleChanged() { doc.applyWindowTitle() }
    }
}
