vel_add_test(tst_download_item SOURCES core/downloads/tst_download_item.cpp)
vel_add_test(tst_download_store SOURCES core/downloads/tst_download_store.cpp)
vel_add_test(tst_transfer_service SOURCES core/downloads/tst_transfer_service.cpp)
vel_add_test(tst_background_engine SOURCES core/downloads/tst_background_engine.cpp)
# The child the crash test kills and restarts; it lies beside the test binary.
add_executable(transfer_child core/downloads/transfer_child.cpp)
target_link_libraries(transfer_child PRIVATE velcore)
vel_add_test(tst_transfer_crash SOURCES core/downloads/tst_transfer_crash.cpp)
add_dependencies(tst_transfer_crash transfer_child)
vel_add_test(tst_download_sources SOURCES core/downloads/tst_download_sources.cpp)
vel_add_test(tst_download_restoration SOURCES core/downloads/tst_download_restoration.cpp)
vel_add_test(tst_download_reports SOURCES core/downloads/tst_download_reports.cpp)
vel_add_test(tst_download_notifications_bin SOURCES core/downloads/tst_download_notifications.cpp LIBS Qt6::DBus)
# Only on a private session bus, with its own fake notification service.
set_tests_properties(tst_download_notifications_bin PROPERTIES DISABLED TRUE)
add_test(NAME tst_download_notifications
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-session-bus.sh $<TARGET_FILE:tst_download_notifications_bin>)
set_tests_properties(tst_download_notifications PROPERTIES TIMEOUT 60)
vel_add_test(tst_prefetch_policy SOURCES core/downloads/tst_prefetch_policy.cpp)
