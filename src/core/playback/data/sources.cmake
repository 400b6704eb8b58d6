# Playback data: the manifest and the playback service.
target_sources(velcore PRIVATE
  core/playback/data/native_decode_capability.h core/playback/data/native_decode_capability.cpp
  core/playback/data/playback_manifest.h core/playback/data/playback_manifest.cpp
  core/playback/data/playback_service.h
  core/playback/data/remote_playback_service.h core/playback/data/remote_playback_service.cpp
)
