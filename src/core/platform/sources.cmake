# Platform ports: what differs between the hosts the client is built for.
target_sources(velcore PRIVATE
  core/platform/platform_appearance.h core/platform/platform_appearance.cpp
  core/platform/external_link_port.h core/platform/external_link_port.cpp
  core/platform/fullscreen_port.h
  core/platform/safe_area.h
  core/platform/platform_capabilities.h core/platform/platform_capabilities.cpp
  core/platform/platform_ports.h core/platform/platform_ports.cpp
  core/platform/fake_ports.h
  core/platform/clipboard_port.h core/platform/clipboard_port.cpp
  core/platform/single_instance.h core/platform/single_instance.cpp
  core/platform/profile_storage.h core/platform/profile_storage.cpp
  core/platform/heap_release.h core/platform/heap_release.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/platform)
