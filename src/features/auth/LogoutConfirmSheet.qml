import QtQuick
import Velnoria
import Velnoria.Core

// Asks before signing out; closes with true only from its confirm button.
Column {
    id: sheet

    property AppModalRoute modalRoute: null
    property bool allDevices: false

    width: parent ? parent.width : 400
    spacing: 12
    // Sheets are dark under either theme: their texts take the sheet's colour.
    palette.windowText: AppModalTokens.text

    KitText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: sheet.allDevices ? L10n.hubLogoutAllTitle : L10n.hubLogoutTitle
        font.pixelSize: 22
    }
    KitText {
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: 0.6
        text: sheet.allDevices ? L10n.hubLogoutAllText : L10n.hubLogoutText
        font.pixelSize: KitMetrics.typography.bodyMedium
    }
    AppButton {
        objectName: "logout-confirm"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 220
        style: KitEnums.AppButtonStyle.destructive
        label: sheet.allDevices ? L10n.hubLogoutAllConfirm : L10n.hubLogoutConfirm
        onPressed: if (sheet.modalRoute) sheet.modalRoute.pop(true)
    }
    // Opens on Cancel, as the dialogs do: Return at once must not sign out.
    AppTextButton {
        objectName: "logout-cancel"
        anchors.horizontalCenter: parent.horizontalCenter
        focus: true
        label: L10n.profileCancel
        onPressed: if (sheet.modalRoute) sheet.modalRoute.pop(false)
    }
}
