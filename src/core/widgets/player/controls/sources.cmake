# Rules of the control bar, seek bar, transport row and lyrics; the announcer (velcore).
target_sources(velcore PRIVATE
  core/widgets/player/controls/player_controls_rules.h core/widgets/player/controls/player_controls_rules.cpp
  core/widgets/player/controls/player_rules_bridge.h core/widgets/player/controls/player_rules_bridge.cpp
  core/widgets/player/controls/playback_announcer.h core/widgets/player/controls/playback_announcer.cpp
  core/widgets/player/controls/player_media_actions.h core/widgets/player/controls/player_media_actions.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/player/controls)
