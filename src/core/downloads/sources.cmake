# Downloads: items, store, engine port, sources and housekeeping.
target_sources(velcore PRIVATE
  core/downloads/download_migration.h core/downloads/download_migration.cpp
  core/downloads/download_item.h core/downloads/download_item.cpp
  core/downloads/download_engine.h
  core/downloads/download_source.h core/downloads/download_source.cpp
  core/downloads/download_housekeeping.h core/downloads/download_housekeeping.cpp
  core/downloads/download_store.h core/downloads/download_store.cpp
  core/downloads/transfer/transfer_service.h core/downloads/transfer/transfer_service.cpp
  core/downloads/transfer/transfer_worker.h core/downloads/transfer/transfer_queue.cpp
  core/downloads/transfer/transfer_attempt.cpp
  core/downloads/transfer/part_writer.h core/downloads/transfer/part_writer.cpp
  core/downloads/transfer/task_database.cpp core/downloads/transfer/task_recovery.cpp
  core/downloads/transfer/task_files.cpp
  core/downloads/transfer/transfer_files.h core/downloads/transfer/transfer_files.cpp
  core/downloads/background_downloader_engine.h core/downloads/background_downloader_engine.cpp
  core/downloads/download_restoration.h core/downloads/download_restoration.cpp
  core/downloads/subtitle_downloads.h core/downloads/subtitle_downloads.cpp
  core/downloads/download_notifier.h core/downloads/download_notifier.cpp
  core/downloads/download_failure_reports.h core/downloads/download_failure_reports.cpp
  core/downloads/download_boot.h core/downloads/download_boot.cpp
  core/downloads/prefetch_policy.h core/downloads/prefetch_policy.cpp
  core/downloads/download_actions.h core/downloads/download_actions.cpp
  core/downloads/external_download.h core/downloads/external_download.cpp
  core/downloads/download_registry_sync.h core/downloads/download_registry_sync.cpp
  core/downloads/single_download.h core/downloads/single_download.cpp
  core/downloads/found_downloads.h core/downloads/found_downloads.cpp
)
