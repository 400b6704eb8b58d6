import QtQuick
import Velnoria
import Velnoria.Core

// One row of chips ({id, label, selected}) that scrolls sideways: the focus
// section `sectionId`, each chip known to it by its id, so a row rebuilt by
// a choice (new counts, a new selection) gives the focus back to the chip
// that had it. Left and Right walk the chips in reading order.
SectionFocusScope {
    id: chips

    property var model: []
    property var detailSectionId: sectionId
    readonly property bool mirrored: LayoutMirroring.enabled

    signal chosen(string id)

    height: 40

    Flickable {
        id: flick
        width: chips.width
        height: chips.height
        // At least the view's width, so a short row starts at the leading
        // edge in Persian too.
        contentWidth: Math.max(line.width, width)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        clip: true

        Row {
            id: line
            x: chips.mirrored ? flick.contentWidth - width : 0
            height: flick.height
            spacing: 8
            Repeater {
                id: repeater
                model: chips.model
                delegate: SectionFocusItem {
                    id: cell
                    required property var modelData
                    required property int index
                    readonly property Item chipItem: chip
                    itemKey: modelData.id
                    width: chip.width
                    height: chip.height
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    AppChip {
                        id: chip
                        objectName: "chip-" + cell.modelData.id
                        label: cell.modelData.label
                        selected: cell.modelData.selected === true
                        onPressed: chips.chosen(cell.modelData.id)
                        onActiveFocusChanged: if (activeFocus) chips.reveal(cell)
                    }
                }
            }
        }
    }

    function startAtLeadingEdge() {
        flick.contentX = mirrored ? Math.max(0, flick.contentWidth - flick.width) : 0
    }
    Component.onCompleted: startAtLeadingEdge()
    onMirroredChanged: startAtLeadingEdge()

    function reveal(cell) {
        if (!flick.interactive) return
        const x = line.x + cell.x
        if (x < flick.contentX) flick.contentX = x
        else if (x + cell.width > flick.contentX + flick.width)
            flick.contentX = x + cell.width - flick.width
    }

    function step(forward) {
        let at = -1
        for (let i = 0; i < repeater.count; ++i)
            if (repeater.itemAt(i).chipItem.activeFocus) at = i
        const next = at + (forward ? 1 : -1)
        if (at < 0 || next < 0 || next >= repeater.count) return false
        repeater.itemAt(next).chipItem.forceActiveFocus(Qt.TabFocusReason)
        return true
    }
    Keys.onRightPressed: (event) => event.accepted = step(!chips.mirrored)
    Keys.onLeftPressed: (event) => event.accepted = step(chips.mirrored)
}
