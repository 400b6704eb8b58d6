import QtQuick
import Velnoria
import Velnoria.Core

// A titled block of a detail page; its header shows the action only when it
// has both a label and something to do. Up and Down leave it as a whole.
FocusScope {
    id: section

    property string title: ""
    property string actionLabel: ""
    property bool actionEnabled: false
    property bool actionRole: false
    property real horizontalPadding: 16
    property var detailSectionId: title
    default property alias content: body.data

    signal action()

    // A hidden section takes no room in the page's column.
    implicitHeight: visible ? header.height + body.childrenRect.height + 12 : 0
    visible: true

    GlassSectionHeader {
        id: header
        width: section.width
        height: Math.max(44, implicitHeight)
        title: section.title
        actionLabel: section.actionEnabled ? section.actionLabel : ""
        actionEnabled: section.actionEnabled && section.actionLabel !== ""
        role: section.actionRole ? GlassSectionHeader.ActionRole.Action : GlassSectionHeader.ActionRole.Link
        leftPadding: section.horizontalPadding
        rightPadding: section.horizontalPadding
        onAction: section.action()
    }
    Item {
        id: body
        y: header.height
        x: section.horizontalPadding
        width: section.width - 2 * section.horizontalPadding
        height: childrenRect.height
    }
}
