vel_add_test(tst_crash_reports SOURCES core/crash/tst_crash_reports.cpp)
