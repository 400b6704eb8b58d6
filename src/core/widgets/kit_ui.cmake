# QML components of the kit (velui): buttons, modals, sheets, dialogs, menus, state panels.
target_sources(velui PRIVATE
  core/widgets/modals/modal_focus_trap.h core/widgets/modals/modal_focus_trap.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/modals)
qt_target_qml_sources(velui QML_FILES
  core/widgets/buttons/KitText.qml
  core/widgets/buttons/KitIcon.qml
  core/widgets/buttons/KitSpinner.qml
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
  core/widgets/modals/ModalHost.qml
  core/widgets/modals/ModalLayer.qml
  core/widgets/modals/AppModalSurface.qml
  core/widgets/modals/AppSheetGrabber.qml
  core/widgets/modals/AppSheetLayer.qml
  core/widgets/modals/AppSheetFrame.qml
  core/widgets/modals/AppActionSheetBody.qml
  core/widgets/modals/AppActionSheetRow.qml
  core/widgets/modals/AppDialogLayer.qml
  core/widgets/modals/AppDialog.qml
  core/widgets/modals/AppDialogActions.qml
  core/widgets/modals/AppPopupMenuLayer.qml
  core/widgets/modals/AppPopupMenu.qml
  core/widgets/panels/StatePanel.qml
  core/widgets/panels/AsyncView.qml
  core/widgets/panels/AsyncStateMessage.qml
  core/widgets/panels/ShimmerPlaceholder.qml
  core/widgets/panels/AnnouncedErrorText.qml
  core/widgets/panels/DemoNote.qml
)
