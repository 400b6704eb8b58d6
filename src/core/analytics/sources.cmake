# Analytics: the facade and identity, the screen tracker and the route
# template reports carry.
target_sources(velcore PRIVATE
  core/analytics/analytics_service.h core/analytics/analytics_service.cpp
  core/analytics/analytics_identity.h core/analytics/analytics_identity.cpp
  core/analytics/analytics_reporters.h core/analytics/analytics_reporters.cpp
  core/analytics/screen_tracker.h core/analytics/screen_tracker.cpp
)
