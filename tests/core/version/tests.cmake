vel_add_test(tst_semver SOURCES core/version/tst_semver.cpp)
