# The docked mini player (velui).
qt_target_qml_sources(velui QML_FILES
  features/player/mini/GlassMiniPlayer.qml
)
