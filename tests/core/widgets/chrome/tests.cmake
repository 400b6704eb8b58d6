vel_add_test(tst_chrome_rules SOURCES core/widgets/chrome/tst_chrome_rules.cpp)
vel_add_test(tst_chrome_models SOURCES core/widgets/chrome/tst_chrome_models.cpp)
