vel_add_test(tst_service_wiring SOURCES app/bootstrap/tst_service_wiring.cpp)
vel_add_test(tst_app_bootstrap SOURCES app/bootstrap/tst_app_bootstrap.cpp)
vel_add_test(tst_process_entry QUICK SOURCES app/bootstrap/tst_process_entry.cpp)
vel_add_test(tst_update_screen_rules SOURCES app/bootstrap/tst_update_screen_rules.cpp)
