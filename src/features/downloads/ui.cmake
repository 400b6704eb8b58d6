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
