# The app shell: the route table and the shell's controllers (velcore) beside
# its views (ui.cmake).
target_sources(velcore PRIVATE
  app/shell/app_routes.h app/shell/app_routes.cpp
  app/shell/shell_controller.h app/shell/shell_controller.cpp
  app/shell/root_back_interceptor.h app/shell/root_back_interceptor.cpp
  app/shell/deferred_route.h app/shell/deferred_route.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/shell)
