# Buttons, chips and badges of the kit (velui).
qt_target_qml_sources(velui QML_FILES
  core/widgets/buttons/LoadingSwap.qml
  core/widgets/buttons/PlainTappable.qml
  core/widgets/buttons/AppButton.qml
  core/widgets/buttons/AppIconButton.qml
  core/widgets/buttons/AppTextButton.qml
  core/widgets/buttons/AppChip.qml
  core/widgets/buttons/AppCloseButton.qml
  core/widgets/buttons/AppRetryButton.qml
  core/widgets/buttons/AppBadge.qml
  core/widgets/buttons/CountBadge.qml
)
