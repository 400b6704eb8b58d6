# Start-up: the ordered service wiring and the boot that runs it beside the
# splash floor.
target_sources(velcore PRIVATE
  app/bootstrap/service_wiring.h app/bootstrap/service_wiring.cpp
  app/bootstrap/port_wiring.h app/bootstrap/port_wiring.cpp
  app/bootstrap/detail_download_hooks.h app/bootstrap/detail_download_hooks.cpp
  app/bootstrap/app_bootstrap.h app/bootstrap/app_bootstrap.cpp
  app/bootstrap/update_screen_rules.h app/bootstrap/update_screen_rules.cpp
  app/bootstrap/gate_view_model.h app/bootstrap/gate_view_model.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/bootstrap)
