vel_add_test(tst_profiles SOURCES features/profiles/tst_profiles.cpp)
vel_add_test(tst_profile_pin SOURCES features/profiles/tst_profile_pin.cpp)
vel_add_test(tst_profile_screens SOURCES features/profiles/tst_profile_screens.cpp)
vel_add_test(tst_profile_play SOURCES features/profiles/tst_profile_play.cpp)
