vel_add_test(tst_watch_history SOURCES core/history/tst_watch_history.cpp)
