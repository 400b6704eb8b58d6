vel_add_test(tst_input_modality SOURCES core/focus/tst_input_modality.cpp)
