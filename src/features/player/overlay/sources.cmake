# The full player's state and notice rules (velcore).
target_sources(velcore PRIVATE
  features/player/overlay/playback_notices.h features/player/overlay/playback_notices.cpp
  features/player/overlay/player_overlay_model.h features/player/overlay/player_overlay_model.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/player/overlay)
