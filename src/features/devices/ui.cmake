# devices: pages and views (velui).
qt_target_qml_sources(velui QML_FILES
  features/devices/DevicesScreen.qml
)
