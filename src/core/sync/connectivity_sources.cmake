# Connectivity: the probe-driven online flag and the platform's network type.
target_sources(velcore PRIVATE
  core/sync/connectivity.h core/sync/connectivity.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/sync)
