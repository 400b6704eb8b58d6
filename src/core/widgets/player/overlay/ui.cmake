# The full player page, its bodies and notices (velui).
qt_target_qml_sources(velui QML_FILES
  core/widgets/player/overlay/PlayerOverlay.qml
  core/widgets/player/overlay/PlayerPendingBody.qml
  core/widgets/player/overlay/VideoPlayerOverlayBody.qml
  core/widgets/player/overlay/NoticeFrame.qml
  core/widgets/player/overlay/PlaybackErrorBanner.qml
  core/widgets/player/overlay/DecodeStruggleBanner.qml
  core/widgets/player/overlay/DecodeStepDownNoticeCard.qml
  core/widgets/player/overlay/AutoAdvanceOverlay.qml
  core/widgets/player/overlay/TrailerDurationBadge.qml
  core/widgets/player/overlay/TrailerPlayOverlay.qml
)
