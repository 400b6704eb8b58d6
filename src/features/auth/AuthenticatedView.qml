import QtQuick
import Velnoria
import Velnoria.Core

// The hub when signed in: the account card, profiles, activity, account and
// sign-out.
ProfilePage {
    id: view
    scrollKey: "profile-scroll"

    readonly property AccountHubModel hub: AccountHubModel {}
    Component { id: switcher; ProfileSwitcherSheet {} }
    Component { id: logoutSheet; LogoutConfirmSheet {} }
    Component { id: activeName; ActiveProfileTrailing {} }

    function signOut(allDevices) {
        ModalController.showAppSheet(logoutSheet, { properties: { allDevices: allDevices } })
            .then(function (yes) { if (yes === true) view.hub.signOut(allDevices) })
    }

    AccountHeaderCard { width: parent.width }

    KitText { text: L10n.hubProfiles; font.weight: Font.DemiBold; opacity: 0.8 }
    GlassRow {
        objectName: "hub-switch-profile"
        width: parent.width
        focus: true
        glyph: "people"
        text: L10n.hubSwitchProfile
        trailing: activeName
        onTapped: ModalController.showAppSheet(switcher, {})
    }
    GlassRow {
        objectName: "hub-manage-profiles"
        width: parent.width
        glyph: "personCircle"
        text: L10n.profileManage
        onTapped: Navigation.goOrReplace("/profiles")
    }
    KitText { text: L10n.hubActivity; font.weight: Font.DemiBold; opacity: 0.8 }
    GlassRow { width: parent.width; glyph: "clock"; text: L10n.hubRecentlyPlayed; onTapped: Navigation.go("/library/continue-watching") }
    GlassRow { width: parent.width; glyph: "arrowDownCircle"; text: L10n.hubDownloads; onTapped: Navigation.goOrReplace("/downloads?from=/auth") }
    KitText { text: L10n.hubAccount; font.weight: Font.DemiBold; opacity: 0.8 }
    GlassRow { width: parent.width; glyph: "phone"; text: L10n.hubDevices; onTapped: Navigation.goOrReplace("/devices") }
    GlassRow { width: parent.width; glyph: "settings"; text: L10n.hubSettings; onTapped: Navigation.goOrReplace("/settings?from=/auth") }
    Item { width: 1; height: 4 }
    GlassRow {
        objectName: "hub-sign-out"
        width: parent.width
        text: L10n.hubSignOut
        trailing: null
        textColor: Theme.error
        onTapped: view.signOut(false)
    }
    GlassRow {
        objectName: "hub-sign-out-all"
        width: parent.width
        text: L10n.hubSignOutAll
        trailing: null
        textColor: Theme.error
        onTapped: view.signOut(true)
    }
}
