# The directional focus system (velui).
target_sources(velui PRIVATE
  core/widgets/focus/section_focus.h core/widgets/focus/section_focus.cpp
  core/widgets/focus/initial_focus.h core/widgets/focus/initial_focus.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/focus)
qt_target_qml_sources(velui QML_FILES
  core/widgets/focus/SectionFocusScope.qml
  core/widgets/focus/SectionFocusItem.qml
  core/widgets/focus/FocusFrameOverlay.qml
  core/widgets/focus/MediaFocusable.qml
  core/widgets/focus/DpadTabBar.qml
  core/widgets/focus/DpadInitialFocus.qml
  core/widgets/focus/DpadNavInitialFocus.qml
)
