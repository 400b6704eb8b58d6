# Input and list widgets of the kit (velui): search field, range slider,
# segmented control, page dots, list tile, pull-to-refresh, the text caret.
qt_target_qml_sources(velui QML_FILES
  core/widgets/inputs/AppSearchField.qml
  core/widgets/inputs/AppRangeSlider.qml
  core/widgets/inputs/AppSegmentedControl.qml
  core/widgets/inputs/PageDots.qml
  core/widgets/inputs/PullToRefresh.qml
  core/widgets/inputs/AppTextCursor.qml
)
