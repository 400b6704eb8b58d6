# The play queue, its persistence, the command queue that serialises loads,
# and offline playback of downloads.
target_sources(velcore PRIVATE
  core/playback/queue/queue_enums.h core/playback/queue/queue_enums.cpp
  core/playback/queue/playback_command_queue.h core/playback/queue/playback_command_queue.cpp
  core/playback/queue/playback_queue.h core/playback/queue/playback_queue.cpp
  core/playback/queue/queue_snapshot.h core/playback/queue/queue_snapshot.cpp
  core/playback/queue/queue_store.h core/playback/queue/queue_store.cpp
  core/playback/queue/offline_playback.h core/playback/queue/offline_playback.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/playback/queue)
