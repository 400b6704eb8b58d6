vel_add_test(tst_shell_controller SOURCES app/shell/tst_shell_controller.cpp)
