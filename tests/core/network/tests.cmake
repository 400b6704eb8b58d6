vel_add_test(tst_api_client SOURCES core/network/tst_api_client.cpp)
vel_add_test(tst_api_answer_limit SOURCES core/network/tst_api_answer_limit.cpp)
vel_add_test(tst_session_tokens SOURCES core/network/tst_session_tokens.cpp)
vel_add_test(tst_api_config SOURCES core/network/tst_api_config.cpp)
vel_add_test(tst_keychain SOURCES core/network/tst_keychain.cpp)
# Once against a private unlocked keyring, once with no secret service at all.
set_tests_properties(tst_keychain PROPERTIES ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=")
add_test(NAME tst_keychain_keyring
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-keyring.sh $<TARGET_FILE:tst_keychain>)
vel_test_timeout(tst_keychain_keyring 60)
vel_add_test(tst_service_ca_bundle SOURCES core/network/tst_service_ca_bundle.cpp)
