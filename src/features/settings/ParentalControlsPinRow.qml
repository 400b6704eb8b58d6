import QtQuick
import Velnoria
import Velnoria.Core

// The profile-switch PIN: "Change PIN" or "Not set"; a tap verifies the
// current PIN (when one is set) and then sets a new one.
SettingsLinkRow {
    readonly property ParentalControlsPinRowState state_: ParentalControlsPinRowState {}
    objectName: "privacy-parental-pin"
    icon: "pin"
    label: L10n.settingsProfilePin
    subtitle: state_.subtitle
    onTap: state_.activate()
}
