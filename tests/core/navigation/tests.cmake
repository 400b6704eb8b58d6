vel_add_test(tst_router SOURCES core/navigation/tst_router.cpp)
vel_add_test(tst_history_service SOURCES core/navigation/tst_history_service.cpp)
