vel_add_test(tst_button_rules SOURCES core/widgets/buttons/tst_button_rules.cpp)
