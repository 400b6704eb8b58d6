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

    GlassSectionHeader { objectName: "hub-header-profiles"; width: parent.width; title: L10n.hubProfiles }
    HubRowGroup {
        objectName: "hub-group-profiles"
        GlassRow {
            objectName: "hub-switch-profile"
            width: parent.width
            grouped: true
            glyph: "people"
            text: L10n.hubSwitchProfile
            trailing: activeName
            onTapped: ModalController.showAppSheet(switcher, {})
        }
        GlassRow {
            objectName: "hub-manage-profiles"
            width: parent.width
            grouped: true
            glyph: "personCircle"
            text: L10n.profileManage
            onTapped: Navigation.goOrReplace("/profiles")
        }
    }
    GlassSectionHeader { width: parent.width; title: L10n.hubActivity }
    HubRowGroup {
        GlassRow { width: parent.width; grouped: true; glyph: "clock"; text: L10n.hubRecentlyPlayed; onTapped: Navigation.go("/library/continue-watching") }
        GlassRow { width: parent.width; grouped: true; glyph: "arrowDownCircle"; text: L10n.hubDownloads; onTapped: Navigation.goOrReplace("/downloads?from=/auth") }
    }
    GlassSectionHeader { width: parent.width; title: L10n.hubAccount }
    HubRowGroup {
        GlassRow { objectName: "hub-devices"; width: parent.width; grouped: true; glyph: "phone"; text: L10n.hubDevices; onTapped: Navigation.goOrReplace("/devices") }
        GlassRow { width: parent.width; grouped: true; glyph: "settings"; text: L10n.hubSettings; onTapped: Navigation.goOrReplace("/settings?from=/auth") }
    }
    HubRowGroup {
        GlassRow {
            objectName: "hub-sign-out"
            width: parent.width
            grouped: true
            text: L10n.hubSignOut
            trailing: null
            textColor: Theme.error
            onTapped: view.signOut(false)
        }
        GlassRow {
            objectName: "hub-sign-out-all"
            width: parent.width
            grouped: true
            text: L10n.hubSignOutAll
            trailing: null
            textColor: Theme.error
            onTapped: view.signOut(true)
        }
    }
}
