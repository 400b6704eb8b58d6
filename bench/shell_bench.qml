import QtQuick
import Velnoria
import Velnoria.Core

// The shell with its routed page, or (bare) the same page swapped in a plain
// item, for the navigation benchmark. The page is a light one of the bench's
// own, so what differs between the two sides is the shell's navigation, not
// a real page's work.
Item {
    id: root
    property bool bare: false
    property int swap: 0

    // A page frame with its title and the location.
    component BenchPage: RoutePageFrame {
        id: page
        property string routeName: ""
        title: routeName === "library" ? L10n.chromeNavLibrary : L10n.chromeNavExplore
        focus: true
        Flickable {
            id: flick
            anchors.fill: parent
            contentHeight: column.height + 48
            clip: true
            Column {
                id: column
                x: 32
                y: 32
                width: flick.width - 64
                spacing: 12
                KitText {
                    width: parent.width
                    text: page.title
                    textFormat: Text.PlainText
                    font.pixelSize: 28
                }
                KitText {
                    width: parent.width
                    text: "\u2066/" + page.routeName + "\u2069"
                    textFormat: Text.PlainText
                    opacity: 0.54
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: !root.bare
        sourceComponent: RouteHost {
            pages: ({ "library": libraryPage, "explore": explorePage })
        }
    }
    Component { id: libraryPage; BenchPage { routeName: "library" } }
    Component { id: explorePage; BenchPage { routeName: "explore" } }
    Repeater {
        model: root.bare ? [root.swap] : []
        delegate: BenchPage {
            width: root.width
            height: root.height
            routeName: root.swap % 2 === 0 ? "library" : "explore"
        }
    }
}
