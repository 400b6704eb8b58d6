vel_add_test(tst_push_client SOURCES core/notifications/tst_push_client.cpp)
