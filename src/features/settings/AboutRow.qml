import QtQuick
import Velnoria
import Velnoria.Core

// The installed version and build number; leads to the releases page.
SettingsLinkRow {
    readonly property AboutRowState state_: AboutRowState {}
    objectName: "misc-about"
    icon: "info"
    label: L10n.settingsAbout
    subtitle: state_.subtitle
    onTap: state_.open()
}
