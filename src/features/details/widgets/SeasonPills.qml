import QtQuick
import Velnoria
import Velnoria.Core

// "Season N" chips, shown from two seasons up: one line that scrolls sideways
// (drag it with the mouse) and is the focus section `sectionId`, each chip
// known to it as "season-" + number. Left and Right walk the chips in
// reading order; pressing one asks the page to select that season.
SectionFocusScope {
    id: pills

    property var seasons: []
    property int selectedIndex: 0
    property var detailSectionId: sectionId
    readonly property bool mirrored: LayoutMirroring.enabled

    signal selected(int index)

    visible: seasons.length >= 2
    implicitHeight: visible ? line.height : 0
    height: implicitHeight

    Flickable {
        id: flick
        width: pills.width
        height: line.height
        // At least the view's width, so a short line starts at the leading
        // edge in Persian too.
        contentWidth: Math.max(line.width, width)
        contentHeight: line.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        // The chips' focus rings and press scale may reach past the line.
        clip: false

        Row {
            id: line
            x: pills.mirrored ? flick.contentWidth - width : 0
            spacing: 8
            Repeater {
                id: repeater
                model: pills.seasons
                delegate: SectionFocusItem {
                    id: cell
                    required property var modelData
                    required property int index
                    readonly property Item chipItem: chip
                    itemKey: "season-" + modelData.number
                    width: chip.width
                    height: chip.height
                    AppChip {
                        id: chip
                        objectName: "chip-season-" + cell.modelData.number
                        label: cell.modelData.label
                        selected: cell.index === pills.selectedIndex
                        onPressed: pills.selected(cell.index)
                        onActiveFocusChanged: if (activeFocus) pills.reveal(cell)
                    }
                }
            }
        }
    }

    // In Persian the line starts at its right end.
    function startAtLeadingEdge() {
        flick.contentX = mirrored ? Math.max(0, flick.contentWidth - flick.width) : 0
    }
    Component.onCompleted: startAtLeadingEdge()
    onMirroredChanged: startAtLeadingEdge()
    Connections {
        target: flick
        function onContentWidthChanged() { pills.startAtLeadingEdge() }
    }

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
    Keys.onRightPressed: (event) => event.accepted = step(!pills.mirrored)
    Keys.onLeftPressed: (event) => event.accepted = step(pills.mirrored)
}
