import QtQuick
import Velnoria
import Velnoria.Core

// The shell with its routed page, or (bare) the same placeholder page swapped
// in a plain item, for the navigation benchmark.
Item {
    id: root
    property bool bare: false
    property int swap: 0

    Loader {
        anchors.fill: parent
        active: !root.bare
        sourceComponent: RouteHost {}
    }
    Repeater {
        model: root.bare ? [root.swap] : []
        delegate: RoutePlaceholderPage {
            width: root.width
            height: root.height
            routeName: root.swap % 2 === 0 ? "library" : "explore"
        }
    }
}
