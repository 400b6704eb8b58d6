import QtQuick
import Velnoria
import Velnoria.Core

// The signed-in user's card: avatar, name, username, e-mail and Edit profile.
Rectangle {
    id: card

    radius: 20
    color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.06)
    implicitHeight: column.implicitHeight + 40

    Column {
        id: column
        y: 20
        width: parent.width
        spacing: 8

        MediaFocusable {
            objectName: "account-header-avatar"
            // The page's first control takes the first focus.
            focus: true
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 36
            frameRadius: 41
            semanticLabel: L10n.hubChangePicture
            onTapped: Navigation.goOrReplace("/auth/edit")
            SessionAvatar { anchors.fill: parent; placeholderGlyph: "person" }
        }
        KitText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: AuthController.displayName
            font.pixelSize: 24
            font.weight: Font.Bold
        }
        KitText {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: AuthController.username !== ""
            // Addresses and handles read left to right in both languages.
            text: "\u2066@" + AuthController.username + "\u2069"
            opacity: 0.75
            font.pixelSize: KitMetrics.typography.bodyMedium
        }
        KitText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u2066" + AuthController.email + "\u2069"
            opacity: 0.6
            font.pixelSize: KitMetrics.typography.bodySmall
        }
        AppButton {
            objectName: "account-edit-action"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            size: KitEnums.AppButtonSize.small
            style: KitEnums.AppButtonStyle.secondary
            icon: "pencil"
            label: L10n.hubEditProfile
            onPressed: Navigation.goOrReplace("/auth/edit")
        }
    }
}
