# Input widgets of the kit (velui): search field, range slider, segmented control.
qt_target_qml_sources(velui QML_FILES
  core/widgets/inputs/AppSearchField.qml
  core/widgets/inputs/AppRangeSlider.qml
  core/widgets/inputs/AppSegmentedControl.qml
)
