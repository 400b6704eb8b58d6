# releases: pages and views (velui).
qt_target_qml_sources(velui QML_FILES
  features/releases/ReleaseFileCard.qml
  features/releases/ReleasesScreen.qml
)
