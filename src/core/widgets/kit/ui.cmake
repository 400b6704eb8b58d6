# The kit's atoms every family draws with (velui): text, icon, spinner.
qt_target_qml_sources(velui QML_FILES
  core/widgets/kit/KitText.qml
  core/widgets/kit/KitIcon.qml
  core/widgets/kit/KitSpinner.qml
)
