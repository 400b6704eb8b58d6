import QtQuick
import Velnoria
import Velnoria.Core

// A song or album page's recommendation rail in one column: 140-wide cards,
// nothing at all when there is nothing to recommend.
Item {
    id: rail

    property DetailScreenState detail: null
    // The page frame, which opens previews.
    property var scaffold: null
    property string title: ""
    property string railId: ""
    property var items: []
    readonly property bool hidden: !items || items.length === 0

    visible: !hidden
    implicitHeight: hidden ? 0 : loader.implicitHeight
    height: implicitHeight

    Loader {
        id: loader
        width: parent.width
        active: !rail.hidden
        focus: true
        sourceComponent: DetailRail {
            detail: rail.detail
            scaffold: rail.scaffold
            title: rail.title
            sectionId: rail.railId
            items: rail.items
            cardWidth: 140
        }
    }
}
