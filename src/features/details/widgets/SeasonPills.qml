import QtQuick
import Velnoria
import Velnoria.Core

// "Season N" chips, shown from two seasons up.
ChipRow {
    id: pills

    property var seasons: []
    property int selectedIndex: 0

    signal selected(int index)

    visible: seasons.length >= 2
    height: visible ? 40 : 0
    model: seasons.map(function(season, index) {
        return { id: "season-" + season.number, label: season.label, selected: index === pills.selectedIndex }
    })
    onChosen: (id) => {
        for (let i = 0; i < seasons.length; ++i)
            if ("season-" + seasons[i].number === id) pills.selected(i)
    }
}
