import QtQuick
import Velnoria
import Velnoria.Core

// The push switch; on this platform it shows its reason, dimmed.
SettingsSection {
    id: block
    readonly property NotificationsSectionState state_: NotificationsSectionState {}

    title: L10n.settingsSectionNotifications
    SectionFocusItem {
        itemKey: "notifications-push"
        width: parent.width
        height: row.height
        SettingsToggleRow {
            id: row
            objectName: "notifications-push"
            icon: "notifications"
            label: L10n.settingsPushNotifications
            description: L10n.settingsPushDescription
            reason: block.state_.reason
            checked: block.state_.enabled
            onToggled: (value) => block.state_.setEnabled(value)
        }
    }
}
