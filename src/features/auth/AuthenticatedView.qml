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

    // Back on the hub, a key user finds the focus on the row that opened
    // the page left, not on the avatar at the top of a page that comes back
    // scrolled to that row. A new visit starts at the top, on the avatar, as
    // its scroll does.
    Component.onCompleted: if (HistoryService.lastMove === HistoryEnums.Back) SectionFocus.returnToRouteSection(view)

    SectionFocusScope {
        sectionId: "account-hub"
        width: parent.width
        height: hubColumn.height
        focus: true

        Column {
            id: hubColumn
            width: parent.width
            spacing: 14

            // A section of its own: the avatar focused as the hub is built
            // is no pick among the rows, and the way back from the editor
            // comes to it.
            SectionFocusScope {
                sectionId: "account-hub:header"
                width: parent.width
                height: header.height
                focus: true
                SectionFocusItem {
                    id: header
                    itemKey: "header"
                    width: parent.width
                    AccountHeaderCard { width: parent.width }
                }
            }

            GlassSectionHeader { objectName: "hub-header-profiles"; width: parent.width; title: L10n.hubProfiles }
            HubRowGroup {
                objectName: "hub-group-profiles"
                SectionFocusItem {
                    itemKey: "hub-switch-profile"
                    width: parent.width
                    GlassRow {
                        objectName: "hub-switch-profile"
                        width: parent.width
                        grouped: true
                        glyph: "people"
                        text: L10n.hubSwitchProfile
                        trailing: activeName
                        onTapped: ModalController.showAppSheet(switcher, {})
                    }
                }
                SectionFocusItem {
                    itemKey: "hub-manage-profiles"
                    width: parent.width
                    GlassRow {
                        objectName: "hub-manage-profiles"
                        width: parent.width
                        grouped: true
                        glyph: "personCircle"
                        text: L10n.profileManage
                        onTapped: Navigation.goOrReplace("/profiles")
                    }
                }
            }
            GlassSectionHeader { width: parent.width; title: L10n.hubActivity }
            HubRowGroup {
                SectionFocusItem {
                    itemKey: "hub-recently-played"
                    width: parent.width
                    GlassRow { objectName: "hub-recently-played"; width: parent.width; grouped: true; glyph: "clock"; text: L10n.hubRecentlyPlayed; onTapped: Navigation.go("/library/continue-watching") }
                }
                SectionFocusItem {
                    itemKey: "hub-downloads"
                    width: parent.width
                    GlassRow { objectName: "hub-downloads"; width: parent.width; grouped: true; glyph: "arrowDownCircle"; text: L10n.hubDownloads; onTapped: Navigation.goOrReplace("/downloads?from=/auth") }
                }
            }
            GlassSectionHeader { width: parent.width; title: L10n.hubAccount }
            HubRowGroup {
                SectionFocusItem {
                    itemKey: "hub-devices"
                    width: parent.width
                    GlassRow { objectName: "hub-devices"; width: parent.width; grouped: true; glyph: "phone"; text: L10n.hubDevices; onTapped: Navigation.goOrReplace("/devices") }
                }
                SectionFocusItem {
                    itemKey: "hub-settings"
                    width: parent.width
                    GlassRow { objectName: "hub-settings"; width: parent.width; grouped: true; glyph: "settings"; text: L10n.hubSettings; onTapped: Navigation.goOrReplace("/settings?from=/auth") }
                }
            }
            HubRowGroup {
                SectionFocusItem {
                    itemKey: "hub-sign-out"
                    width: parent.width
                    GlassRow {
                        objectName: "hub-sign-out"
                        width: parent.width
                        grouped: true
                        text: L10n.hubSignOut
                        trailing: null
                        textColor: Theme.error
                        onTapped: view.signOut(false)
                    }
                }
                SectionFocusItem {
                    itemKey: "hub-sign-out-all"
                    width: parent.width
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
        }
    }
}
