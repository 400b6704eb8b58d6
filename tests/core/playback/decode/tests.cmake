vel_add_test(tst_decode_health SOURCES core/playback/decode/tst_decode_health.cpp)
