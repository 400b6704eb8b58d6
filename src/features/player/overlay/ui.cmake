# The full player page, its bodies and notices (velui).
qt_target_qml_sources(velui QML_FILES
  features/player/overlay/PlayerOverlay.qml
  features/player/overlay/PlayerPendingBody.qml
  features/player/overlay/VideoPlayerOverlayBody.qml
  features/player/overlay/NoticeFrame.qml
  features/player/overlay/PlaybackErrorBanner.qml
  features/player/overlay/DecodeStruggleBanner.qml
  features/player/overlay/DecodeStepDownNoticeCard.qml
  features/player/overlay/AutoAdvanceOverlay.qml
  features/player/overlay/TrailerDurationBadge.qml
  features/player/overlay/TrailerPlayOverlay.qml
)
