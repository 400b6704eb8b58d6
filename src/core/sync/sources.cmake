# Background refresh of the cached home feed, and what is available offline.
target_sources(velcore PRIVATE
  core/sync/sync_service.h core/sync/sync_service.cpp
  core/sync/offline_catalog.h core/sync/offline_catalog.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/sync)
