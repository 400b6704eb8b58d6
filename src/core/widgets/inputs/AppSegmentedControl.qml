import QtQuick
import Velnoria
import Velnoria.Core

// Equal segments of an icon and a label, one selected, driven by pointer and
// by the directional tab cursor. `fixedOrder` keeps the segments in their
// given order in a right-to-left layout too; the cursor then counts its
// positions from the other end, so Left and Right still move on screen.
DpadTabBar {
    id: control

    // [{icon, label}]
    property var segments: []
    property bool fixedOrder: false
    // -1 for none.
    property int selected: -1

    signal chosen(int index)

    readonly property bool flip: fixedOrder && LayoutMirroring.enabled

    count: segments.length
    selectedIndex: selected < 0 ? 0 : (flip ? count - 1 - selected : selected)
    implicitHeight: 44
    onSelect: (index) => control.chosen(control.flip ? control.count - 1 - index : index)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.08)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)
    }
    Row {
        anchors.fill: parent
        LayoutMirroring.enabled: control.fixedOrder ? false : control.LayoutMirroring.enabled
        Repeater {
            model: control.segments
            delegate: Item {
                required property var modelData
                required property int index
                objectName: "segment-" + index
                width: control.width / Math.max(1, control.count)
                height: control.height
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.checked: index === control.selected
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 3
                    radius: height / 2
                    visible: index === control.selected
                    color: Qt.rgba(control.palette.windowText.r, control.palette.windowText.g,
                                   control.palette.windowText.b, 0.18)
                }
                Row {
                    id: segmentContent
                    readonly property bool hasIcon: modelData.icon !== undefined && modelData.icon !== ""
                    anchors.centerIn: parent
                    spacing: 4
                    KitIcon {
                        visible: segmentContent.hasIcon
                        name: segmentContent.hasIcon ? modelData.icon : ""
                        size: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitText {
                        // A label too long for the slot gives way to the
                        // icon; without one it is cut short.
                        visible: !segmentContent.hasIcon || parent.parent.width >= 64
                        width: segmentContent.hasIcon ? implicitWidth : Math.min(implicitWidth, parent.parent.width - 12)
                        text: modelData.label
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                TapHandler { onTapped: control.chosen(index) }
            }
        }
    }
}
