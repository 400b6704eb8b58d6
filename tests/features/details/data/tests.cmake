vel_add_test(tst_detail_mappers SOURCES features/details/data/tst_detail_mappers.cpp)
vel_add_test(tst_detail_repository SOURCES features/details/data/tst_detail_repository.cpp)
