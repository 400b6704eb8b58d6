import QtQuick
import Velnoria
import Velnoria.Core

// One value of a list, the current one check-marked; a tap closes the sheet
// with the row's index.
Column {
    id: pickerSheet

    property AppModalRoute modalRoute: null
    property string title: ""
    // [{label, selected}]
    property var rows: []

    palette.windowText: AppModalTokens.text

    SheetHeading {
        width: pickerSheet.width
        text: pickerSheet.title
    }
    Item { width: 1; height: ChromeRules.metrics.headingGap }

    SheetGroup {
        width: pickerSheet.width
        Repeater {
            model: pickerSheet.rows
            delegate: PickerCheckTile {
                required property var modelData
                required property int index
                objectName: "picker-option-" + index
                width: pickerSheet.width
                title: modelData.label
                selected: modelData.selected
                focus: modelData.selected
                onTapped: pickerSheet.modalRoute.pop(index)
            }
        }
    }
}
