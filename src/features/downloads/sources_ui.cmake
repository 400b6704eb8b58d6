# Downloads page: the page, its group headers, rows and offline tiles (velui).
qt_target_qml_sources(velui QML_FILES
  features/downloads/DownloadsScreen.qml
  features/downloads/DownloadGroupSection.qml
  features/downloads/DownloadRow.qml
  features/downloads/CachedOfflineTile.qml
)
