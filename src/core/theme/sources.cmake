# The theme: colour schemes, the modal palette, fonts, card metrics and sizes,
# exposed to QML as the Theme singleton.
target_sources(velcore PRIVATE
  core/theme/theme.h core/theme/theme.cpp
)
# Colours are QColor values (QtGui's value class; no window system needed).
target_link_libraries(velcore PUBLIC Qt6::Gui)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/theme)
