qt_target_qml_sources(velui QML_FILES
  features/profiles/PinPad.qml
  features/profiles/PinSetupBody.qml
  features/profiles/ExitPinSection.qml
  features/profiles/ProfileMessageState.qml
  features/profiles/ProfilePinVerifyContent.qml
  features/profiles/ProfilePinSetupContent.qml
  features/profiles/ProfilePromptHost.qml
  features/profiles/PlaybackProfileScreen.qml
  features/profiles/ProfileAvatarPicker.qml
  features/profiles/ProfileManagementScreen.qml
  features/profiles/ProfileEditorScreen.qml
  features/profiles/ProfileSwitcherSheet.qml
  features/profiles/ActiveProfileTrailing.qml
)
