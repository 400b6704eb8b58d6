# The shared sheets: more, method choice, option picker, playlists (velui).
set(_vel_sheet_singletons
  core/widgets/sheets/MoreSheet.qml
  core/widgets/sheets/MethodChoiceSheet.qml
  core/widgets/sheets/SettingsOptionPickerSheet.qml
  core/widgets/sheets/AddToPlaylistSheet.qml
  core/widgets/sheets/PlaylistNameSheet.qml
)
set_source_files_properties(${_vel_sheet_singletons} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(velui QML_FILES
  core/widgets/sheets/SheetGroup.qml
  core/widgets/sheets/SheetListTile.qml
  core/widgets/sheets/PickerCheckTile.qml
  core/widgets/sheets/SheetHeading.qml
  core/widgets/sheets/ChoiceSwitch.qml
  core/widgets/sheets/ActiveDownloadsBadge.qml
  core/widgets/sheets/MoreSheetContent.qml
  core/widgets/sheets/MethodChoiceContent.qml
  core/widgets/sheets/OptionPickerContent.qml
  core/widgets/sheets/PlaylistNameContent.qml
  core/widgets/sheets/AddToPlaylistContent.qml
  ${_vel_sheet_singletons}
)
