# The download bulb: its singleton and the flying dot (velui).
target_sources(velui PRIVATE
  core/widgets/download_bulb_notification/download_bulb.h
  core/widgets/download_bulb_notification/download_bulb.cpp
)
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/download_bulb_notification)
qt_target_qml_sources(velui QML_FILES
  core/widgets/download_bulb_notification/DownloadBulbNotification.qml
)
