vel_add_test(tst_popup_placement SOURCES core/widgets/modals/tst_popup_placement.cpp)
vel_add_test(tst_sheet_layout SOURCES core/widgets/modals/tst_sheet_layout.cpp)
vel_add_test(tst_dialog_actions SOURCES core/widgets/modals/tst_dialog_actions.cpp)
vel_add_test(tst_modal_controller SOURCES core/widgets/modals/tst_modal_controller.cpp)
