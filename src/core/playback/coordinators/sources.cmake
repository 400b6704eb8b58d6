target_sources(velcore PRIVATE
  core/playback/coordinators/seek_debouncer.h core/playback/coordinators/seek_debouncer.cpp
  core/playback/coordinators/sleep_timer_controller.h core/playback/coordinators/sleep_timer_controller.cpp
  core/playback/coordinators/download_store_seam.h
  core/playback/coordinators/series_navigation.h core/playback/coordinators/series_navigation.cpp
  core/playback/coordinators/episode_advance.h core/playback/coordinators/episode_advance.cpp
  core/playback/coordinators/related_queue.h core/playback/coordinators/related_queue.cpp
  core/playback/coordinators/playback_history_writer.h core/playback/coordinators/playback_history_writer.cpp
  core/playback/coordinators/warm_window.h core/playback/coordinators/warm_window.cpp
  core/playback/coordinators/prefetch_runner.h core/playback/coordinators/prefetch_runner.cpp
)
