# Downloads page: the page, its group headers, rows and offline tiles (velui).
set_source_files_properties(features/downloads/QualityPicker.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(velui QML_FILES
  features/downloads/QualityPicker.qml
  features/downloads/QualityPickerSheet.qml
  features/downloads/DownloadsScreen.qml
  features/downloads/DownloadGroupSection.qml
  features/downloads/DownloadRow.qml
  features/downloads/DownloadRowSection.qml
  features/downloads/CachedOfflineTile.qml
)
# What keeps a key user's focus on the page's rows as its list changes (velui:
# it follows the window's focus).
target_sources(velui PRIVATE
  features/downloads/downloads_focus.h features/downloads/downloads_focus.cpp
)
# Registered with QML by file name.
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/downloads)
