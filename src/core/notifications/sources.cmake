# Push notifications: the device preference, the messaging gateway, the token
# on the service and the client that routes taps and shows banners; the toast
# channel the banners and every layer above show their notices through.
target_sources(velcore PRIVATE
  core/notifications/notification_prefs.h core/notifications/notification_prefs.cpp
  core/notifications/push_client.h core/notifications/push_client.cpp
  core/notifications/navigator_key.h core/notifications/navigator_key.cpp
  core/notifications/chrome_toasts.h core/notifications/chrome_toasts.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/notifications)
