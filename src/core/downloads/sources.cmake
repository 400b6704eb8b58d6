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
