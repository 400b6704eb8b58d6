vel_add_test(tst_format SOURCES core/format/tst_format.cpp)
vel_add_test(tst_copy_tables SOURCES core/format/tst_copy_tables.cpp)
