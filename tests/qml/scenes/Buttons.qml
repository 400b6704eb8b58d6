import QtQuick
import Velnoria
import Velnoria.Core

// Every button of the kit: styles, sizes, busy and disabled looks, icon
// buttons with badges, text buttons, chips and badges.
Item {
    id: scene
    width: 1280
    height: 800

    palette.windowText: Theme.textColor
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Column {
        anchors.fill: parent
        anchors.margins: 40
        spacing: 32

        Row {
            spacing: 16
            AppButton { label: L10n.kitSamplePlay; icon: "play"; style: KitEnums.AppButtonStyle.primary }
            AppButton { label: L10n.kitSampleSave; tint: Theme.accent }
            AppButton { label: L10n.kitSampleFollow; icon: "add" }
            AppButton { label: L10n.kitSampleSeeAll; style: KitEnums.AppButtonStyle.plain }
            AppButton { label: L10n.kitButtonDelete; icon: "delete"; style: KitEnums.AppButtonStyle.destructive }
            AppButton { label: L10n.kitSampleLongLabel; icon: "playlist" }
        }

        Row {
            spacing: 16
            AppButton { label: L10n.kitSampleSave; size: KitEnums.AppButtonSize.small; anchors.verticalCenter: parent.verticalCenter }
            AppButton { label: L10n.kitSampleSave; size: KitEnums.AppButtonSize.regular; anchors.verticalCenter: parent.verticalCenter }
            AppButton { label: L10n.kitSampleSave; size: KitEnums.AppButtonSize.large; anchors.verticalCenter: parent.verticalCenter }
            AppButton { label: L10n.kitSampleSave; loading: true; style: KitEnums.AppButtonStyle.primary; anchors.verticalCenter: parent.verticalCenter }
            AppButton { label: L10n.kitSampleFollow; loading: true; anchors.verticalCenter: parent.verticalCenter }
            AppButton { label: L10n.kitSampleSave; enabled: false; style: KitEnums.AppButtonStyle.primary; anchors.verticalCenter: parent.verticalCenter }
            AppRetryButton { anchors.verticalCenter: parent.verticalCenter }
        }

        Row {
            spacing: 16
            AppIconButton { icon: "more"; label: L10n.kitSampleMore; size: KitEnums.AppButtonSize.small; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "share"; label: L10n.kitSampleShare; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "heart"; label: L10n.kitSampleFollow; selected: true; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "delete"; label: L10n.kitButtonDelete; destructive: true; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "share"; label: L10n.kitSampleShare; enabled: false; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "download"; label: L10n.kitSampleDownload; style: KitEnums.AppIconButtonStyle.glass; size: KitEnums.AppButtonSize.small; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "download"; label: L10n.kitSampleDownload; style: KitEnums.AppIconButtonStyle.glass; badgeCount: 3; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "settings"; label: L10n.kitSampleNotifications; style: KitEnums.AppIconButtonStyle.glass; badgeCount: 120; size: KitEnums.AppButtonSize.large; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "play"; label: L10n.kitSamplePlay; style: KitEnums.AppIconButtonStyle.prominent; size: KitEnums.AppButtonSize.large; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "play"; label: L10n.kitSamplePlay; style: KitEnums.AppIconButtonStyle.prominent; loading: true; anchors.verticalCenter: parent.verticalCenter }
            AppIconButton { icon: "share"; label: L10n.kitSampleShare; style: KitEnums.AppIconButtonStyle.glass; enabled: false; anchors.verticalCenter: parent.verticalCenter }
            AppCloseButton { style: KitEnums.AppIconButtonStyle.glass; anchors.verticalCenter: parent.verticalCenter }
        }

        Row {
            spacing: 16
            AppTextButton { label: L10n.kitSampleSeeAll }
            AppTextButton { label: L10n.kitSampleSeeAll; size: KitEnums.AppButtonSize.large }
            AppTextButton { label: L10n.kitSampleSeeAll; loading: true }
            AppTextButton { label: L10n.kitSampleSeeAll; enabled: false }
            AppTextButton { label: L10n.kitButtonDelete; color: Theme.destructive }
        }

        Row {
            spacing: 12
            AppChip { label: L10n.kitSampleDrama; selected: true; anchors.verticalCenter: parent.verticalCenter }
            AppChip { label: L10n.kitSampleComedy; leading: "heart"; anchors.verticalCenter: parent.verticalCenter }
            AppChip { label: L10n.kitSampleDocumentary; deletable: true; anchors.verticalCenter: parent.verticalCenter }
            AppChip { label: L10n.kitSampleRemoveFromLibrary; destructive: true; leading: "delete"; anchors.verticalCenter: parent.verticalCenter }
            AppChip { label: L10n.kitSampleNew; pressable: false; anchors.verticalCenter: parent.verticalCenter }
            AppBadge { text: L10n.kitSampleNew; anchors.verticalCenter: parent.verticalCenter }
            CountBadge { count: 7; anchors.verticalCenter: parent.verticalCenter }
            CountBadge { count: 42; anchors.verticalCenter: parent.verticalCenter }
            CountBadge { count: 100; anchors.verticalCenter: parent.verticalCenter }
        }

        Row {
            spacing: 16
            AppButton { label: L10n.kitSampleDownload; icon: "download"; expand: false; width: 260; style: KitEnums.AppButtonStyle.primary; tint: "#2B2D3A" }
            AppButton { label: L10n.kitSampleShare; icon: "share"; style: KitEnums.AppButtonStyle.plain; tint: Theme.destructive }
            AppButton { label: L10n.kitSampleSave; textScale: 1.3; style: KitEnums.AppButtonStyle.primary }
        }
    }
}
