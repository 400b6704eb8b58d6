target_sources(velcore PRIVATE
  core/playback/session/player_location.h core/playback/session/player_location.cpp
  core/playback/session/player_deep_link_resolver.h core/playback/session/player_deep_link_resolver.cpp
  core/playback/session/player_overlay_controller.h core/playback/session/player_overlay_controller.cpp
  core/playback/session/desktop_media_session.h core/playback/session/desktop_media_session.cpp
  core/playback/session/mpris_gateway.h core/playback/session/mpris_gateway.cpp
  core/playback/session/external_player.h core/playback/session/external_player.cpp
  core/playback/session/media_keys.h core/playback/session/media_keys.cpp
  core/playback/session/audio_focus.h core/playback/session/audio_focus.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/playback/session)
