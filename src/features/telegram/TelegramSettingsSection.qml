import QtQuick
import Velnoria
import Velnoria.Core

// The Telegram block of the settings page; a guest sees nothing of it.
Loader {
    width: parent ? parent.width : 0
    active: AuthController.signedIn
    visible: active
    height: active && item ? item.implicitHeight : 0
    sourceComponent: SettingsSection {
        title: L10n.telegramSection
        SectionFocusItem {
            itemKey: "telegram-connection"
            width: parent.width
            height: row.height
            TelegramConnectionRow { id: row; width: parent.width }
        }
    }
}
