qt_target_qml_sources(velui QML_FILES
  app/shell/RouteHost.qml
  app/shell/AppShell.qml
  app/shell/StubScreen.qml
  app/shell/ShellToast.qml
  app/shell/DeferredRoute.qml
  app/shell/DownloadsRoutePage.qml
)
# Follows the page's scrolling for the compact tab bar, and starts the page
# units' warm-up on the shell's first frame (velui).
target_sources(velui PRIVATE
  app/shell/shell_scroll_watch.h app/shell/shell_scroll_watch.cpp
  app/shell/page_unit_warm_up.h app/shell/page_unit_warm_up.cpp
)
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/shell)
