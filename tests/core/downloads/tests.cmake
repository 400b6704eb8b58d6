vel_add_test(tst_download_item SOURCES core/downloads/tst_download_item.cpp)
vel_add_test(tst_download_store SOURCES core/downloads/tst_download_store.cpp)
vel_add_test(tst_transfer_service SOURCES core/downloads/tst_transfer_service.cpp)
vel_add_test(tst_background_engine SOURCES core/downloads/tst_background_engine.cpp)
# The child the crash test kills and restarts; it lies beside the test binary.
add_executable(transfer_child core/downloads/transfer_child.cpp)
target_link_libraries(transfer_child PRIVATE velcore)
vel_add_test(tst_transfer_crash SOURCES core/downloads/tst_transfer_crash.cpp)
vel_add_test(tst_transfer_hostile SOURCES core/downloads/tst_transfer_hostile.cpp)
# The child the hostile test kills right after it finished its downloads.
add_executable(store_child core/downloads/store_child.cpp)
target_link_libraries(store_child PRIVATE velcore)
add_dependencies(tst_transfer_hostile store_child)
add_dependencies(tst_transfer_crash transfer_child)
# Twenty-five kills and restarts take minutes on a busy machine, past QtTest's
# own five-minute watchdog for one function: it gets the test's whole limit,
# less half a minute to print where it hung.
math(EXPR _crash_watchdog_ms "120 * ${VEL_TEST_TIMEOUT_FACTOR} * 1000 - 30000")
set_tests_properties(tst_transfer_crash PROPERTIES ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${_crash_watchdog_ms}")
vel_add_test(tst_download_sources SOURCES core/downloads/tst_download_sources.cpp)
vel_add_test(tst_download_restoration SOURCES core/downloads/tst_download_restoration.cpp)
vel_add_test(tst_download_reports SOURCES core/downloads/tst_download_reports.cpp)
vel_add_test(tst_download_notifications_bin SOURCES core/downloads/tst_download_notifications.cpp LIBS Qt6::DBus)
# Only on a private session bus, with its own fake notification service.
set_tests_properties(tst_download_notifications_bin PROPERTIES DISABLED TRUE)
add_test(NAME tst_download_notifications
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-session-bus.sh $<TARGET_FILE:tst_download_notifications_bin>)
vel_test_timeout(tst_download_notifications 60)
vel_add_test(tst_prefetch_policy SOURCES core/downloads/tst_prefetch_policy.cpp)
vel_add_test(tst_download_actions SOURCES core/downloads/tst_download_actions.cpp)
vel_add_test(tst_download_registry SOURCES core/downloads/tst_download_registry.cpp)
vel_add_test(tst_single_download SOURCES core/downloads/tst_single_download.cpp)
