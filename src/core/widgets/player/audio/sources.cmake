# The audio body's state (velcore).
target_sources(velcore PRIVATE
  core/widgets/player/audio/audio_body_model.h core/widgets/player/audio/audio_body_model.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/player/audio)
