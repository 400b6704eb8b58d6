# Per-profile watch history in preferences.
target_sources(velcore PRIVATE
  core/history/watch_history.h core/history/watch_history.cpp
)
