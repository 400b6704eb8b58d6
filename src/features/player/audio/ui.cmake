# The audio body and its lyrics (velui).
qt_target_qml_sources(velui QML_FILES
  features/player/audio/AudioPlayerBody.qml
  features/player/audio/LyricsPanel.qml
)
