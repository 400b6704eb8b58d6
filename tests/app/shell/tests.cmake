vel_add_test(tst_shell_controller SOURCES app/shell/tst_shell_controller.cpp)
vel_add_test(tst_root_back SOURCES app/shell/tst_root_back.cpp)
vel_add_test(tst_onboarding SOURCES app/shell/tst_onboarding.cpp)
vel_add_test(tst_deferred_route QUICK SOURCES app/shell/tst_deferred_route.cpp)
