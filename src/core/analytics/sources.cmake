# Analytics: the screen tracker and the route template reports carry.
target_sources(velcore PRIVATE
  core/analytics/screen_tracker.h core/analytics/screen_tracker.cpp
)
