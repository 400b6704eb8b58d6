# The page chrome, the sidebar, the back and dismiss gestures and the shared
# sheets (velui). Their rules and holders live in chrome_logic (velcore).
set(_vel_chrome_singletons
  core/widgets/sheets/MoreSheet.qml
  core/widgets/sheets/MethodChoiceSheet.qml
  core/widgets/sheets/SettingsOptionPickerSheet.qml
  core/widgets/sheets/AddToPlaylistSheet.qml
  core/widgets/sheets/PlaylistNameSheet.qml
)
set_source_files_properties(${_vel_chrome_singletons} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(velui QML_FILES
  core/widgets/chrome/ChromeIcon.qml
  core/widgets/chrome/ChromeIconButton.qml
  core/widgets/chrome/NavigationSidebar.qml
  core/widgets/chrome/SidebarHeader.qml
  core/widgets/chrome/NavSidebarEntry.qml
  core/widgets/chrome/ShellNavigationSidebar.qml
  core/widgets/chrome/DocumentTitle.qml
  core/widgets/chrome/PageTitle.qml
  core/widgets/chrome/RoutePageFrame.qml
  core/widgets/chrome/GlassPageHeader.qml
  core/widgets/chrome/CappedPageScaffold.qml
  core/widgets/chrome/OfflineIndicator.qml
  core/widgets/chrome/DirectionalChevron.qml
  core/widgets/chrome/EdgeSwipeBack.qml
  core/widgets/chrome/SwipeToDismiss.qml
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
  ${_vel_chrome_singletons}
)
