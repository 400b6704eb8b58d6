import QtQuick
import Velnoria
import Velnoria.Core

// The legal links and, while signed in, account deletion.
SettingsSection {
    id: block
    readonly property AccountSectionState state_: AccountSectionState {
        onCopySheetRequested: (url) => ModalController.showAppSheet(legalSheet, { properties: { address: url } })
    }

    title: L10n.settingsSectionAccount

    function confirmDeletion() {
        ModalController.showAppSheet(deleteSheet, { title: L10n.settingsDeleteAccount }).then(function (deleted) {
            if (deleted === true) block.state_.accountDeleted()
        })
    }

    Component { id: legalSheet; LegalUrlSheet { onCopy: (url) => block.state_.copyLink(url) } }
    Component { id: deleteSheet; DeleteAccountSheet {} }

    SectionFocusItem {
        itemKey: "account-privacy-policy"
        width: parent.width
        height: privacy.height
        SettingsLinkRow {
            id: privacy
            objectName: "account-privacy-policy"
            icon: "raisedHand"
            label: L10n.settingsPrivacyPolicy
            subtitle: block.state_.privacyUrl
            onTap: block.state_.openLegal(block.state_.privacyUrl)
        }
    }
    SectionFocusItem {
        itemKey: "account-terms-of-service"
        width: parent.width
        height: terms.height
        SettingsLinkRow {
            id: terms
            objectName: "account-terms-of-service"
            icon: "gavel"
            label: L10n.settingsTermsOfService
            subtitle: block.state_.termsUrl
            onTap: block.state_.openLegal(block.state_.termsUrl)
        }
    }
    SectionFocusItem {
        itemKey: "account-delete-account"
        visible: block.state_.signedIn
        width: parent.width
        height: visible ? deletion.height : 0
        SettingsLinkRow {
            id: deletion
            objectName: "account-delete-account"
            icon: "delete"
            destructive: true
            label: L10n.settingsDeleteAccount
            subtitle: block.state_.email
            onTap: block.confirmDeletion()
        }
    }
}
