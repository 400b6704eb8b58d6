# The process's error paths need the application (QtGui) and the engine's
# warnings (QtQml); they go with the views' library.
target_sources(velui PRIVATE
  app/bootstrap/process_entry.h app/bootstrap/process_entry.cpp
  app/bootstrap/vel_mark_path.h app/bootstrap/vel_mark_path.cpp
  app/bootstrap/vel_mark_item.h app/bootstrap/vel_mark_item.cpp
)
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/bootstrap)
qt_target_qml_sources(velui QML_FILES
  app/bootstrap/BootstrapGate.qml
  app/bootstrap/GateButton.qml
  app/bootstrap/SplashScreen.qml
  app/bootstrap/VelMark.qml
  app/bootstrap/UpdateScreen.qml
)
