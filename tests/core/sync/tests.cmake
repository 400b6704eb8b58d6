vel_add_test(tst_sync_service SOURCES core/sync/tst_sync_service.cpp)
