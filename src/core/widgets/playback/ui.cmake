# The playback engine's Quick items (velui): the video output over the
# engine's handle and the window's media keys.
target_sources(velui PRIVATE
  core/widgets/playback/mpv_video_item.h core/widgets/playback/mpv_video_item.cpp
  core/widgets/playback/media_key_scope.h core/widgets/playback/media_key_scope.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/playback)
