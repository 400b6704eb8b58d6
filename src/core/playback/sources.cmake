# The playback engine: the libmpv engine, the simulated engine, errors and lyrics.
target_sources(velcore PRIVATE
  core/playback/playback_error.h core/playback/playback_error.cpp
  core/playback/lyrics.h core/playback/lyrics.cpp
  core/playback/listenable.h
  core/playback/playback_engine.h
  core/playback/simulated_engine.h core/playback/simulated_engine.cpp
  core/playback/mpv_engine.h core/playback/mpv_engine.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/playback)
