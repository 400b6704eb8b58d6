# C++ Quick items of the player views (velui).
target_sources(velui PRIVATE
  core/widgets/player/mpv_video_item.h core/widgets/player/mpv_video_item.cpp
  core/widgets/player/media_key_scope.h core/widgets/player/media_key_scope.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/player)
