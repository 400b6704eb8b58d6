import QtQuick
import Velnoria
import Velnoria.Core

// One scrolling row of chips ({id, label, selected}); Left and Right walk
// them in reading order.
FocusScope {
    id: chips

    property string sectionId: ""
    property var model: []
    property var detailSectionId: sectionId

    signal chosen(string id)

    height: 40

    ListView {
        id: list
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 8
        model: chips.model
        focus: true
        keyNavigationEnabled: true
        currentIndex: 0
        clip: true
        delegate: AppChip {
            required property var modelData
            required property int index
            objectName: "chip-" + modelData.id
            label: modelData.label
            selected: modelData.selected === true
            focus: ListView.isCurrentItem
            onPressed: chips.chosen(modelData.id)
        }
    }
}
