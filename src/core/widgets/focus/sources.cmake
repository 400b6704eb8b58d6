# The rules of directional focus and tab bars, and the QML face of the focus
# and media-card rules (velcore).
target_sources(velcore PRIVATE
  core/widgets/focus/traversal_rules.h core/widgets/focus/traversal_rules.cpp
  core/widgets/focus/tab_bar_rules.h core/widgets/focus/tab_bar_rules.cpp
  core/widgets/focus/focus_kit.h core/widgets/focus/focus_kit.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/focus)
