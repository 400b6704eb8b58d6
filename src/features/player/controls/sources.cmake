# Rules of the control bar, seek bar, transport row and lyrics; the announcer (velcore).
target_sources(velcore PRIVATE
  features/player/controls/player_controls_rules.h features/player/controls/player_controls_rules.cpp
  features/player/controls/player_rules_bridge.h features/player/controls/player_rules_bridge.cpp
  features/player/controls/playback_announcer.h features/player/controls/playback_announcer.cpp
  features/player/controls/player_media_actions.h features/player/controls/player_media_actions.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/player/controls)
