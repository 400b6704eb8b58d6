# Push notifications: the device preference, the messaging gateway, the token
# on the service and the client that routes taps and shows banners.
target_sources(velcore PRIVATE
  core/notifications/notification_prefs.h core/notifications/notification_prefs.cpp
  core/notifications/push_client.h core/notifications/push_client.cpp
)
