target_sources(velcore PRIVATE
  core/playback/decode/decode_stats.h core/playback/decode/decode_stats.cpp
  core/playback/decode/decode_health_monitor.h core/playback/decode/decode_health_monitor.cpp
  core/playback/decode/decode_struggle_store.h core/playback/decode/decode_struggle_store.cpp
  core/playback/decode/decode_step_down_coordinator.h core/playback/decode/decode_step_down_coordinator.cpp
)
