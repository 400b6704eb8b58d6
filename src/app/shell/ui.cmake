qt_target_qml_sources(velui QML_FILES
  app/shell/RouteHost.qml
  app/shell/AppShell.qml
  app/shell/StubScreen.qml
  app/shell/ShellToast.qml
)
