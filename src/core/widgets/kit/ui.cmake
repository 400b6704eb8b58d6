# The kit's atoms every family draws with (velui): text, icon, spinner.
qt_target_qml_sources(velui QML_FILES
  core/widgets/kit/KitText.qml
  core/widgets/kit/KitIcon.qml
  core/widgets/kit/KitSpinner.qml
)
# The television text scale every kit text follows (velui: it reads fonts).
target_sources(velui PRIVATE
  core/widgets/kit/kit_text_scale.h core/widgets/kit/kit_text_scale.cpp
  core/widgets/kit/kit_glyph.h core/widgets/kit/kit_glyph.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/kit)
