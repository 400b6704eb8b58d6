set_source_files_properties(app/shell/AppShellScope.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(velui QML_FILES
  app/shell/AppShellScope.qml
  app/shell/RouteHost.qml
  app/shell/AppShell.qml
  app/shell/StubScreen.qml
  app/shell/RoutePlaceholderPage.qml
  app/shell/MiniPlayerPill.qml
  app/shell/ShellToast.qml
  app/shell/DeferredRoute.qml
)
