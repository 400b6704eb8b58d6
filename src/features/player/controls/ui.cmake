# The control bar, seek bar and transport row shared by both bodies (velui).
qt_target_qml_sources(velui QML_FILES
  features/player/controls/PlayerIconButton.qml
  features/player/controls/PlayerControlBar.qml
  features/player/controls/SeekBarWithTimes.qml
  features/player/controls/TransportRow.qml
)
qt_target_qml_sources(velui QML_FILES
  features/player/controls/SliderMenuSheet.qml
  features/player/controls/PlayerSheetLauncher.qml
  features/player/controls/UpNextSheet.qml
  features/player/controls/SleepTimerSheet.qml
  features/player/controls/EpisodePickerSheet.qml
)
