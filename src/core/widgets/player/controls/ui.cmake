# The control bar, seek bar and transport row shared by both bodies (velui).
qt_target_qml_sources(velui QML_FILES
  core/widgets/player/controls/PlayerGlyph.qml
  core/widgets/player/controls/PlayerIconButton.qml
  core/widgets/player/controls/PlayerControlBar.qml
  core/widgets/player/controls/SeekBarWithTimes.qml
  core/widgets/player/controls/TransportRow.qml
)
qt_target_qml_sources(velui QML_FILES
  core/widgets/player/controls/SliderMenuSheet.qml
  core/widgets/player/controls/PlayerSheetLauncher.qml
  core/widgets/player/controls/UpNextSheet.qml
  core/widgets/player/controls/EpisodePickerSheet.qml
)
