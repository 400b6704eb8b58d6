import QtQuick
import Velnoria
import Velnoria.Core

// A single-column page: the back header over the body, at most 640 wide and
// centred, in a page frame that names the window after the page. Back (the
// button, Escape, the system back key) runs `backAction` when given, else
// steps back in the history or, with nothing behind, goes to the parent
// location.
FocusScope {
    id: scaffold

    property string title: ""
    // A function, or null for the default back.
    property var backAction: null
    property bool initialFocus: false
    property bool inShell: true
    default property alias body: placement.content
    readonly property real columnWidth: ChromeRules.cappedColumnWidth(frame.contentItem.width)

    function goBack() {
        if (typeof scaffold.backAction === "function") scaffold.backAction()
        else Navigation.systemBack()
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            scaffold.goBack()
        }
    }
    // Places the first focus again, on the body's first stop, unless the
    // user already holds one: for a page whose body arrives after a load
    // that outlasted the frames the first placement waits.
    function placeInitialFocus() { placement.start() }

    RoutePageFrame {
        id: frame
        anchors.fill: parent
        inShell: scaffold.inShell
        backgroundColor: Theme.background
        title: scaffold.title

        Item {
            id: column
            objectName: "capped-column"
            width: scaffold.columnWidth
            height: parent.height
            x: (parent.width - width) / 2

            GlassPageHeader {
                id: header
                width: parent.width
                title: scaffold.title
                focus: !scaffold.initialFocus
                onBack: scaffold.goBack()
            }
            // With initial focus the body holds the page's focus from the
            // start, and the placement puts it on the body's first stop once
            // there is one; it never leaves the page for what floats over it.
            FocusScope {
                id: bodyHolder
                y: header.height
                width: parent.width
                height: parent.height - header.height
                focus: scaffold.initialFocus
                DpadInitialFocus {
                    id: placement
                    anchors.fill: parent
                    active: scaffold.initialFocus
                }
            }
        }
    }
}
