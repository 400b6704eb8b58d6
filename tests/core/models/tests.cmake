vel_add_test(tst_media_item SOURCES core/models/tst_media_item.cpp)
vel_add_test(tst_feed_models SOURCES core/models/tst_feed_models.cpp)
