import QtQuick
import Velnoria
import Velnoria.Core

// The header of a series or album group: a chevron and the group's title,
// pressed (or Enter) to show or hide its rows, and its delete button.
FocusScope {
    id: section

    required property var entry
    required property DownloadsController controller

    signal deleteRequested()

    implicitHeight: Math.max(Theme.minTapTarget, 48)
    objectName: "download-group-" + (entry.groupKey || "")

    Rectangle {
        id: header
        objectName: "download-group-header"
        anchors.left: parent.left
        anchors.right: deleteButton.visible ? deleteButton.left : parent.right
        anchors.rightMargin: deleteButton.visible ? 8 : 0
        height: parent.height
        radius: 12
        color: "transparent"
        border.width: activeFocus && InputModality.isKeyDriven ? 2 : 0
        border.color: Theme.primary
        focus: true
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: section.entry.title || ""
        Accessible.checkable: true
        Accessible.checked: section.entry.expanded === true
        Keys.onPressed: (event) => {
            if (DpadKeys.isActivation(event.key, event.modifiers)) {
                event.accepted = true
                section.controller.toggleGroup(section.entry.groupKey)
            }
        }
        TapHandler { onTapped: section.controller.toggleGroup(section.entry.groupKey) }

        KitIcon {
            id: chevron
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            size: 20
            name: section.entry.expanded ? "chevronDown" : (LayoutMirroring.enabled ? "chevronLeft" : "chevronRight")
        }
        KitText {
            anchors.left: chevron.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: section.entry.title || ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 17
            font.weight: Font.Bold
        }
    }

    AppIconButton {
        id: deleteButton
        objectName: "download-group-delete"
        visible: section.controller.canDelete
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        style: KitEnums.AppIconButtonStyle.glass
        size: KitEnums.AppButtonSize.small
        activeFocusOnTab: true
        destructive: true
        icon: "delete"
        label: section.entry.deleteLabel || ""
        onPressed: section.deleteRequested()
    }
}
