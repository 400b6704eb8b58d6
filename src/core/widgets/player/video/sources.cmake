# The video chrome's rules and its show/hide model (velcore).
target_sources(velcore PRIVATE
  core/widgets/player/video/video_chrome_rules.h core/widgets/player/video/video_chrome_rules.cpp
  core/widgets/player/video/video_chrome_model.h core/widgets/player/video/video_chrome_model.cpp
  core/widgets/player/video/screen_awake.h core/widgets/player/video/screen_awake.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/player/video)
