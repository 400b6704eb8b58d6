# The audio body's state (velcore).
target_sources(velcore PRIVATE
  features/player/audio/audio_body_model.h features/player/audio/audio_body_model.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/player/audio)
