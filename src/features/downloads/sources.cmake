# Downloads page: its controller and the export of finished files (velcore).
target_sources(velcore PRIVATE
  features/downloads/downloads_controller.h features/downloads/downloads_controller.cpp
  features/downloads/download_quality.h features/downloads/download_quality.cpp
)
# Registered with QML by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/downloads)
