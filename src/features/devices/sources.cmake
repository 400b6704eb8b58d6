# Linked devices: the records, their data source and the page's controller (velcore).
target_sources(velcore PRIVATE
  features/devices/user_device.h features/devices/user_device.cpp
  features/devices/devices_controller.h features/devices/devices_controller.cpp
)
# Registered with QML by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/devices)
