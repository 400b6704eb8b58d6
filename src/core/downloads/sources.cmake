# Downloads: items, store, engine port, sources and housekeeping.
target_sources(velcore PRIVATE
  core/downloads/download_migration.h core/downloads/download_migration.cpp
  core/downloads/download_item.h core/downloads/download_item.cpp
  core/downloads/download_engine.h
  core/downloads/download_source.h core/downloads/download_source.cpp
  core/downloads/download_housekeeping.h core/downloads/download_housekeeping.cpp
  core/downloads/download_store.h core/downloads/download_store.cpp
  core/downloads/transfer/transfer_service.h core/downloads/transfer/transfer_worker.h
  core/downloads/transfer/transfer_service.cpp
  core/downloads/background_downloader_engine.h core/downloads/background_downloader_engine.cpp
)
# Compiled on their own: joining the unity batches would regroup the files of
# other areas, several of which keep a file-local constant of the same name.
set_source_files_properties(
  core/downloads/download_item.cpp core/downloads/download_source.cpp
  core/downloads/download_housekeeping.cpp core/downloads/download_store.cpp
  core/downloads/transfer/transfer_service.cpp core/downloads/background_downloader_engine.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
