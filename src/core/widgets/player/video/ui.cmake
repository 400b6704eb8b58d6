# The video surface and its chrome (velui).
target_sources(velui PRIVATE
  core/widgets/player/video/video_surface_helpers.h core/widgets/player/video/video_surface_helpers.cpp
)
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/player/video)
qt_target_qml_sources(velui QML_FILES
  core/widgets/player/video/VideoPlayerSurface.qml
  core/widgets/player/video/VideoTopBar.qml
  core/widgets/player/video/VideoTitleBlock.qml
  core/widgets/player/video/EpisodeNavSideCards.qml
  core/widgets/player/video/EpisodeNavMiniCard.qml
  core/widgets/player/video/DoubleTapSeekIndicator.qml
)
