import QtQuick
import Velnoria
import Velnoria.Core

// The hub for a guest: a welcome, the sign-in buttons and the settings.
ProfilePage {
    id: view
    scrollKey: "profile-guest-scroll"
    // The information colour of the benefit icons.
    readonly property color infoColor: "#1E88E5"

    // Back on the hub, a key user finds the focus on the stop that opened
    // the page left, not on Sign In, which the hub focuses as it is built.
    Component.onCompleted: if (HistoryService.lastMove === HistoryEnums.Back) SectionFocus.returnToRouteSection(view)

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 64
        height: 64
        radius: 32
        color: Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.08)
        KitIcon { anchors.centerIn: parent; name: "musicNotes"; size: 30; opacity: 0.85 }
    }
    KitText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: L10n.hubTagline
        font.pixelSize: 28
        font.weight: Font.Bold
        Accessible.role: Accessible.Heading
    }
    HubRowGroup {
        GlassRow { objectName: "hub-benefit-sync"; width: parent.width; grouped: true; glyph: "collections"; glyphColor: view.infoColor; text: L10n.hubBenefitSync; trailing: null; activeFocusOnTab: false }
        GlassRow { objectName: "hub-benefit-devices"; width: parent.width; grouped: true; glyph: "laptop"; glyphColor: view.infoColor; text: L10n.hubBenefitDevices; trailing: null; activeFocusOnTab: false }
    }
    // The buttons and the Settings row are the hub's sections, so the page
    // keeps where the person left its focus.
    SectionFocusScope {
        sectionId: "hub-guest:buttons"
        width: parent.width
        height: buttons.height
        focus: true
        Grid {
            id: buttons
            objectName: "hub-guest-buttons"
            readonly property bool sideBySide: width >= 400
            width: parent.width
            columns: sideBySide ? 2 : 1
            spacing: 12
            SectionFocusItem {
                itemKey: "hub-sign-in"
                width: buttons.sideBySide ? (buttons.width - 12) / 2 : buttons.width
                AppButton {
                    objectName: "hub-sign-in"
                    focus: true
                    width: parent.width
                    size: KitEnums.AppButtonSize.large
                    style: KitEnums.AppButtonStyle.primary
                    label: L10n.hubSignIn
                    onPressed: Navigation.goOrReplace("/login")
                }
            }
            SectionFocusItem {
                itemKey: "hub-create-account"
                width: buttons.sideBySide ? (buttons.width - 12) / 2 : buttons.width
                AppButton {
                    objectName: "hub-create-account"
                    width: parent.width
                    size: KitEnums.AppButtonSize.large
                    style: KitEnums.AppButtonStyle.secondary
                    label: L10n.hubCreateAccount
                    onPressed: Navigation.goOrReplace("/register")
                }
            }
        }
    }
    GlassSectionHeader { objectName: "hub-header-app"; width: parent.width; title: L10n.hubApp }
    SectionFocusScope {
        sectionId: "hub-guest:app"
        width: parent.width
        height: appGroup.height
        HubRowGroup {
            id: appGroup
            width: parent.width
            SectionFocusItem {
                itemKey: "hub-settings"
                width: parent.width
                GlassRow {
                    objectName: "hub-settings"
                    width: parent.width
                    grouped: true
                    glyph: "settings"
                    text: L10n.hubSettings
                    onTapped: Navigation.goOrReplace("/settings?from=/auth")
                }
            }
        }
    }
}
