# The video surface and its chrome (velui).
target_sources(velui PRIVATE
  features/player/video/video_surface_helpers.h features/player/video/video_surface_helpers.cpp
)
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/player/video)
qt_target_qml_sources(velui QML_FILES
  features/player/video/VideoPlayerSurface.qml
  features/player/video/VideoTopBar.qml
  features/player/video/VideoTitleBlock.qml
  features/player/video/EpisodeNavSideCards.qml
  features/player/video/EpisodeNavMiniCard.qml
  features/player/video/DoubleTapSeekIndicator.qml
)
