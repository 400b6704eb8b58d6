# The audio body and its lyrics (velui).
qt_target_qml_sources(velui QML_FILES
  core/widgets/player/audio/AudioPlayerBody.qml
  core/widgets/player/audio/LyricsPanel.qml
)
