vel_add_test(tst_download_item SOURCES core/downloads/tst_download_item.cpp)
vel_add_test(tst_download_store SOURCES core/downloads/tst_download_store.cpp)
