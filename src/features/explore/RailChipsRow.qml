import QtQuick
import Velnoria
import Velnoria.Core

// A titled row of chips that scrolls sideways; a chip's count is not shown.
Column {
    id: block

    property string sectionId: ""
    property string title: ""
    property var chips: []
    property real padding: 16

    signal chipTapped(var chip)

    spacing: 12

    GlassSectionHeader {
        width: parent.width
        height: Math.max(44, implicitHeight)
        title: block.title
        leftPadding: block.padding
        rightPadding: block.padding
    }
    SectionFocusScope {
        visible: block.chips.length > 0
        sectionId: block.sectionId
        width: parent.width
        height: visible ? 40 : 0
        Flickable {
            id: chipFlick
            anchors.fill: parent
            contentWidth: chipRow.width + 2 * block.padding
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            Row {
                id: chipRow
                // A Flickable's content is not mirrored: start at the leading edge.
                x: LayoutMirroring.enabled ? Math.max(block.padding, chipFlick.width - width - block.padding) : block.padding
                spacing: 8
                Repeater {
                    model: block.chips
                    delegate: SectionFocusItem {
                        required property var modelData
                        itemKey: modelData.slug
                        AppChip {
                            objectName: "explore-chip-" + modelData.slug
                            label: modelData.title
                            onPressed: block.chipTapped(modelData)
                        }
                    }
                }
            }
        }
    }
}
