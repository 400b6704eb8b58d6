# The settings page: its row model and its blocks (velcore).
target_sources(velcore PRIVATE
  features/settings/settings_page_model.h features/settings/settings_page_model.cpp
  features/settings/settings_blocks.h features/settings/settings_blocks.cpp
)
set_property(SOURCE features/settings/settings_blocks.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "VEL_BUILD_NUMBER=\"${VEL_BUILD_NUMBER}\"")
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/settings)
