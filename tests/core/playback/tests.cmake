vel_add_test(tst_playback_values SOURCES core/playback/tst_playback_values.cpp)
vel_add_test(tst_simulated_engine SOURCES core/playback/tst_simulated_engine.cpp)
vel_add_test(tst_mpv_engine SOURCES core/playback/tst_mpv_engine.cpp)
vel_add_test(tst_mpv_video QUICK XVFB SOURCES core/playback/tst_mpv_video.cpp)
