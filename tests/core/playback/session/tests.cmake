vel_add_test(tst_player_deep_links SOURCES core/playback/session/tst_player_deep_links.cpp)
vel_add_test(tst_session_bridges SOURCES core/playback/session/tst_session_bridges.cpp)
vel_add_test(tst_mpris_bin SOURCES core/playback/session/tst_mpris.cpp)
# Only on a private session bus: the plain registration would find none (or the user's).
set_tests_properties(tst_mpris_bin PROPERTIES DISABLED TRUE)
add_test(NAME tst_mpris COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-session-bus.sh $<TARGET_FILE:tst_mpris_bin>)
vel_test_timeout(tst_mpris 60)
