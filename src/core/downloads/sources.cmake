# Downloads: clean-up of legacy download state.
target_sources(velcore PRIVATE
  core/downloads/download_migration.h core/downloads/download_migration.cpp
)
