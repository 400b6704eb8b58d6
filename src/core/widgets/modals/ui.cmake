# Sheets, dialogs, action sheets and popup menus, and the focus trap that
# keeps keys inside the top one (velui).
target_sources(velui PRIVATE
  core/widgets/modals/modal_focus_trap.h core/widgets/modals/modal_focus_trap.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/modals)
qt_target_qml_sources(velui QML_FILES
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
)
