vel_add_test(tst_theme SOURCES core/theme/tst_theme.cpp)
