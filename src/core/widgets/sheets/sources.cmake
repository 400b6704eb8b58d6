# The holders behind the shared sheets (velcore).
target_sources(velcore PRIVATE
  core/widgets/sheets/sheet_models.h core/widgets/sheets/sheet_models.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/sheets)
