# The full player's state and notice rules (velcore).
target_sources(velcore PRIVATE
  core/widgets/player/overlay/playback_notices.h core/widgets/player/overlay/playback_notices.cpp
  core/widgets/player/overlay/player_overlay_model.h core/widgets/player/overlay/player_overlay_model.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/player/overlay)
