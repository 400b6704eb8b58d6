# Input modality, the television form factor, the directional-key helpers and
# the memory of the last focused sections.
target_sources(velcore PRIVATE
  core/focus/form_factor.h core/focus/form_factor.cpp
  core/focus/input_modality.h core/focus/input_modality.cpp
  core/focus/section_focus_registry.h core/focus/section_focus_registry.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/focus)
