# The rules of directional focus, media cards, artwork and rails (velcore).
target_sources(velcore PRIVATE
  core/widgets/focus_logic/traversal_rules.h core/widgets/focus_logic/traversal_rules.cpp
  core/widgets/focus_logic/artwork_rules.h core/widgets/focus_logic/artwork_rules.cpp
  core/widgets/focus_logic/media_card_rules.h core/widgets/focus_logic/media_card_rules.cpp
  core/widgets/focus_logic/rail_snap.h core/widgets/focus_logic/rail_snap.cpp
  core/widgets/focus_logic/tab_bar_rules.h core/widgets/focus_logic/tab_bar_rules.cpp
  core/widgets/focus_logic/focus_kit.h core/widgets/focus_logic/focus_kit.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/focus_logic)
