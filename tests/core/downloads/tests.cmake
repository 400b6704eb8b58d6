vel_add_test(tst_download_item SOURCES core/downloads/tst_download_item.cpp)
vel_add_test(tst_download_store SOURCES core/downloads/tst_download_store.cpp)
vel_add_test(tst_transfer_service SOURCES core/downloads/tst_transfer_service.cpp)
vel_add_test(tst_background_engine SOURCES core/downloads/tst_background_engine.cpp)
# The child the crash test kills and restarts; it lies beside the test binary.
add_executable(transfer_child core/downloads/transfer_child.cpp)
target_link_libraries(transfer_child PRIVATE velcore)
vel_add_test(tst_transfer_crash SOURCES core/downloads/tst_transfer_crash.cpp)
add_dependencies(tst_transfer_crash transfer_child)
