import QtQuick
import QtQuick.Controls.Basic
import Velnoria
import Velnoria.Core

// The account block at the foot of the navigation sidebar: sign-in buttons
// for a guest, the user's card with Profile and Settings when signed in, each
// expanded or compact as the sidebar is.
SessionBuilder {
    id: card

    property bool expanded: true
    // Set by the sidebar's footer: whether it shows labels.
    property bool labels: true
    property string location: Router.path
    readonly property AccountHubModel hub: AccountHubModel {}
    // The icon links draw their icon in the text colour at 60 %.
    readonly property color linkColor: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.6)

    width: parent ? parent.width : 200
    guest: expanded ? guestButtons : compactSignIn
    signedIn: expanded ? signedInCard : compactAvatar

    Component {
        id: guestButtons
        Column {
            objectName: "account-card-guest"
            width: card.width
            spacing: 8
            AppButton {
                objectName: "account-card-login"
                width: parent.width
                size: KitEnums.AppButtonSize.large
                style: KitEnums.AppButtonStyle.primary
                label: L10n.accountCardLogIn
                onPressed: card.hub.goAuthRoute("/login")
            }
            AppButton {
                objectName: "account-card-register"
                width: parent.width
                size: KitEnums.AppButtonSize.large
                style: KitEnums.AppButtonStyle.secondary
                label: L10n.accountCardRegister
                onPressed: card.hub.goAuthRoute("/register")
            }
        }
    }
    Component {
        id: compactSignIn
        Item {
            width: card.width
            implicitHeight: 48
            height: 48
            AppIconButton {
                objectName: "account-card-login-compact"
                color: card.linkColor
                anchors.centerIn: parent
                icon: "personCircle"
                label: L10n.accountCardLogIn
                onPressed: card.hub.goAuthRoute("/login")
            }
        }
    }
    Component {
        id: compactAvatar
        Item {
            width: card.width
            implicitHeight: 52
            height: 52
            MediaFocusable {
                id: avatarButton
                objectName: "account-card-avatar"
                anchors.centerIn: parent
                width: 44
                height: 44
                radius: 22
                semanticLabel: L10n.texts.accountCardOpenProfile(AuthController.displayName)
                onTapped: card.hub.openHub()
                SessionAvatar { anchors.fill: parent }
                HoverHandler { id: avatarHover }
                ToolTip.visible: avatarHover.hovered
                ToolTip.delay: 500
                ToolTip.text: AuthController.displayName
            }
        }
    }
    Component {
        id: signedInCard
        Column {
            objectName: "account-card-signed-in"
            width: card.width
            spacing: 8
            MediaFocusable {
                objectName: "account-card-open"
                width: parent.width
                height: 52
                radius: 16
                // Inside the block: the sidebar's footer clips to its edges
                // and would cut a frame drawn outside it.
                frameInset: -FocusKit.metrics.frameBorder
                semanticLabel: L10n.texts.accountCardOpenProfile(AuthController.displayName)
                onTapped: card.hub.openHub()
                Row {
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 10
                    SessionAvatar { width: 36; height: 36; anchors.verticalCenter: parent.verticalCenter }
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 46
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: AuthController.displayName
                        font.pixelSize: KitMetrics.typography.titleSmall
                        font.weight: 600
                    }
                }
            }
            Row {
                width: parent.width
                // Side by side: the arrows step between the two before the
                // one toward the page leaves the sidebar (mirrored with the
                // layout).
                AppIconButton {
                    id: profileLink
                    KeyNavigation.right: settingsLink
                    objectName: "account-card-profile"
                    color: card.linkColor
                    width: parent.width / 2
                    icon: "personCircle"
                    label: L10n.accountCardProfile
                    selected: card.hub.isProfileFamily(card.location)
                    onPressed: card.hub.openHub()
                }
                AppIconButton {
                    id: settingsLink
                    KeyNavigation.left: profileLink
                    objectName: "account-card-settings"
                    color: card.linkColor
                    width: parent.width / 2
                    icon: "settings"
                    label: L10n.accountCardSettings
                    selected: card.location === "/settings"
                    onPressed: card.hub.openSettings()
                }
            }
        }
    }
}
