vel_add_test(tst_detail_bundles SOURCES core/data/tst_detail_bundles.cpp)
vel_add_test(tst_demo_catalog SOURCES core/data/tst_demo_catalog.cpp)
