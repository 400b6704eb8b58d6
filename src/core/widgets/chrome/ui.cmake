# The page chrome, the sidebar, the back and dismiss gestures, and what a page
# learns of the shell around it (velui).
set_source_files_properties(core/widgets/chrome/AppShellScope.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(velui QML_FILES
  core/widgets/chrome/AppShellScope.qml
  core/widgets/chrome/ChromeIconButton.qml
  core/widgets/chrome/NavigationSidebar.qml
  core/widgets/chrome/SidebarHeader.qml
  core/widgets/chrome/NavSidebarEntry.qml
  core/widgets/chrome/DocumentTitle.qml
  core/widgets/chrome/PageTitle.qml
  core/widgets/chrome/RoutePageFrame.qml
  core/widgets/chrome/GlassPageHeader.qml
  core/widgets/chrome/CappedPageScaffold.qml
  core/widgets/chrome/OfflineIndicator.qml
  core/widgets/chrome/DirectionalChevron.qml
  core/widgets/chrome/EdgeSwipeBack.qml
  core/widgets/chrome/SwipeToDismiss.qml
  core/widgets/chrome/TvDensity.qml
  core/widgets/chrome/TvOverscanBleed.qml
)
