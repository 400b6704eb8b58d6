# The process's error paths need the application (QtGui) and the engine's
# warnings (QtQml); they go with the views' library.
target_sources(velui PRIVATE
  app/bootstrap/process_entry.h app/bootstrap/process_entry.cpp
)
qt_target_qml_sources(velui QML_FILES
  app/bootstrap/BootstrapGate.qml
  app/bootstrap/GateButton.qml
)
