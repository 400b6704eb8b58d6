# The playback controller: state and phases, play requests and the playback
# gate, loading items, manifest resolution and the expiry watchdog.
target_sources(velcore PRIVATE
  core/playback/control/playback_types.h core/playback/control/playback_types.cpp
  core/playback/control/playback_start_probe.h core/playback/control/playback_start_probe.cpp
  core/playback/control/manifest_resolution.h core/playback/control/manifest_resolution.cpp
  core/playback/control/expiry_watchdog.h core/playback/control/expiry_watchdog.cpp
  core/playback/control/playback_defaults.h core/playback/control/playback_defaults.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/playback/control)
target_sources(velcore PRIVATE
  core/playback/control/playback_controller.h core/playback/control/playback_controller.cpp
  core/playback/control/pending_play.h core/playback/control/pending_play.cpp
  core/playback/control/playback_error_coordinator.h core/playback/control/playback_error_coordinator.cpp
  core/playback/control/player_recovery_manager.h core/playback/control/player_recovery_manager.cpp
)
