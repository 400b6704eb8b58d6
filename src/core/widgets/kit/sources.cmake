# The kit's base (velcore): the enumerations, sizes and rules every family
# shares.
target_sources(velcore PRIVATE
  core/widgets/kit/kit_enums.h
  core/widgets/kit/kit_rules.h core/widgets/kit/kit_rules.cpp
  core/widgets/kit/kit_metrics.h core/widgets/kit/kit_metrics.cpp
  core/widgets/kit/glyph_set.h core/widgets/kit/glyph_set.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/kit)
