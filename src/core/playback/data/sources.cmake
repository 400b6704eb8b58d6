# Playback data: the manifest and the playback service.
target_sources(velcore PRIVATE
)
