vel_add_test(tst_session SOURCES features/auth/tst_session.cpp)
vel_add_test(tst_auth_repository SOURCES features/auth/tst_auth_repository.cpp features/auth/auth_harness.h)
vel_add_test(tst_auth_controller SOURCES features/auth/tst_auth_controller.cpp features/auth/auth_harness.h)
vel_add_test(tst_account SOURCES features/auth/tst_account.cpp features/auth/auth_harness.h)
