# The video chrome's rules and its show/hide model (velcore).
target_sources(velcore PRIVATE
  features/player/video/video_chrome_rules.h features/player/video/video_chrome_rules.cpp
  features/player/video/video_chrome_model.h features/player/video/video_chrome_model.cpp
  features/player/video/screen_awake.h features/player/video/screen_awake.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/player/video)
