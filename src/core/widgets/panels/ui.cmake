# State panels: loading, error and empty states and their placeholders (velui).
qt_target_qml_sources(velui QML_FILES
  core/widgets/panels/StatePanel.qml
  core/widgets/panels/AsyncView.qml
  core/widgets/panels/AsyncStateMessage.qml
  core/widgets/panels/ShimmerPlaceholder.qml
  core/widgets/panels/AnnouncedErrorText.qml
  core/widgets/panels/DemoNote.qml
)
