import QtQuick
import Velnoria
import Velnoria.Core

// The exit-PIN block of the profile editor.
Column {
    id: section

    property bool hasPin: false
    signal setOrChange()
    signal remove()

    spacing: 8

    GlassSectionHeader { width: section.width; title: L10n.profileExitPin }
    MediaFocusable {
        objectName: "exit-pin-tile"
        width: section.width
        height: tileRow.implicitHeight + 24
        radius: 14
        semanticLabel: L10n.profileExitPin
        onTapped: section.setOrChange()
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
        }
        Row {
            id: tileRow
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 12
            KitIcon { name: "shieldLock"; size: 24; anchors.verticalCenter: parent.verticalCenter }
            Column {
                width: tileRow.width - 24 - badge.width - 24
                anchors.verticalCenter: parent.verticalCenter
                KitText { text: L10n.profileExitPin; font.pixelSize: KitMetrics.typography.bodyLarge }
                KitText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    opacity: 0.6
                    font.pixelSize: KitMetrics.typography.bodySmall
                    text: section.hasPin ? L10n.profileExitPinOnSubtitle : L10n.profileExitPinOffSubtitle
                }
            }
            AppBadge { id: badge; text: section.hasPin ? L10n.profileOn : L10n.profileOff; anchors.verticalCenter: parent.verticalCenter }
        }
    }
    Flow {
        width: section.width
        spacing: 8
        AppButton {
            objectName: "exit-pin-set-action"
            style: KitEnums.AppButtonStyle.secondary
            icon: "lock"
            label: section.hasPin ? L10n.profileChangePin : L10n.profileSetPin
            onPressed: section.setOrChange()
        }
        AppButton {
            objectName: "exit-pin-remove-action"
            visible: section.hasPin
            style: KitEnums.AppButtonStyle.destructive
            icon: "lockOff"
            label: L10n.profileDeletePin
            onPressed: section.remove()
        }
    }
}
