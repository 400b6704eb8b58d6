# What is available offline.
target_sources(velcore PRIVATE
  core/sync/offline_catalog.h core/sync/offline_catalog.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/sync)
