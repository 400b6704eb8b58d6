import QtQuick
import Velnoria
import Velnoria.Core

// A song or album page's recommendation list in the side column: a titled
// list of related rows, nothing at all when there is nothing to recommend.
Item {
    id: rail

    property DetailScreenState detail: null
    property string title: ""
    property string sectionId: ""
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
        sourceComponent: DetailSection {
            title: rail.title
            detailSectionId: rail.sectionId
            RelatedTileList {
                width: parent.width
                detail: rail.detail
                sectionId: rail.sectionId
                items: rail.items
            }
        }
    }
}
