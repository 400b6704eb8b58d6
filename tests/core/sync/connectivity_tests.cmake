vel_add_test(tst_connectivity SOURCES core/sync/tst_connectivity.cpp)
