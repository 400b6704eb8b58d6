# settings: pages and views (velui).
qt_target_qml_sources(velui QML_FILES
  features/settings/AboutRow.qml
  features/settings/AccountSection.qml
  features/settings/DeleteAccountSheet.qml
  features/settings/LegalUrlSheet.qml
  features/settings/NotificationsSection.qml
  features/settings/ParentalControlsPinRow.qml
  features/settings/SettingsLinkRow.qml
  features/settings/SettingsPickerRow.qml
  features/settings/SettingsRowTile.qml
  features/settings/SettingsScreen.qml
  features/settings/SettingsSection.qml
  features/settings/SettingsToggleRow.qml
  features/settings/SideTextField.qml
)
