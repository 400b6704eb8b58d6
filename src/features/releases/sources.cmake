# Application releases: the catalog, its data source and the page's controller (velcore).
target_sources(velcore PRIVATE
  features/releases/app_release.h features/releases/app_release.cpp
  features/releases/releases_controller.h features/releases/releases_controller.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/releases)
