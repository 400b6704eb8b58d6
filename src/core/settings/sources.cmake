# User settings: the observable holder, its enumerations and their stored names.
target_sources(velcore PRIVATE
  core/settings/settings_enums.h core/settings/settings_enums.cpp
  core/settings/settings_service.h core/settings/settings_service.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/settings)
