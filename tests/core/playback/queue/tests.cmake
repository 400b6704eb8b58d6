vel_add_test(tst_command_queue SOURCES core/playback/queue/tst_command_queue.cpp)
vel_add_test(tst_playback_queue SOURCES core/playback/queue/tst_playback_queue.cpp)
vel_add_test(tst_queue_persistence SOURCES core/playback/queue/tst_queue_persistence.cpp)
vel_add_test(tst_offline_playback SOURCES core/playback/queue/tst_offline_playback.cpp)
