vel_add_test(tst_api_client SOURCES core/network/tst_api_client.cpp)
