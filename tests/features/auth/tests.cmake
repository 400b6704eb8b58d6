vel_add_test(tst_session SOURCES features/auth/tst_session.cpp)
