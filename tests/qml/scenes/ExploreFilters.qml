import QtQuick
import Velnoria
import Velnoria.Core

// The filters sheet of the movies tab over the sample facets, with a genre,
// a reversed year span and a minimum rating taken from the location.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    ScenePage {
        anchors.fill: parent
    }

    ModalHost {}

    Component {
        id: sheet
        ExploreFilterSheet {}
    }

    Timer {
        interval: 50
        running: true
        onTriggered: ModalController.showAppSheet(sheet, {
            title: L10n.exploreFilters,
            properties: { location: "/explore?tab=movies&q=a&f_genre=drama&f_year=2005-1999&f_rating_min=7" }
        })
    }
}
