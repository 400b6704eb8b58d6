vel_add_test(tst_service_wiring SOURCES app/bootstrap/tst_service_wiring.cpp)
vel_add_test(tst_app_bootstrap SOURCES app/bootstrap/tst_app_bootstrap.cpp)
vel_add_test(tst_process_entry QUICK SOURCES app/bootstrap/tst_process_entry.cpp)
vel_add_test(tst_single_instance QUICK SOURCES app/bootstrap/tst_single_instance.cpp)
# Starts the program itself as the later start on a profile.
add_dependencies(tst_single_instance velnoria)
vel_add_test(tst_update_screen_rules SOURCES app/bootstrap/tst_update_screen_rules.cpp)
vel_add_test(tst_gate_view_model SOURCES app/bootstrap/tst_gate_view_model.cpp)
vel_add_test(tst_port_wiring SOURCES app/bootstrap/tst_port_wiring.cpp)
vel_add_test(tst_vel_mark QUICK SOURCES app/bootstrap/tst_vel_mark.cpp)
vel_add_test(tst_download_prompts QUICK SOURCES app/bootstrap/tst_download_prompts.cpp)
target_compile_definitions(tst_download_prompts PRIVATE VEL_PROMPTS_QML_DIR="${CMAKE_CURRENT_SOURCE_DIR}/app/bootstrap/qml")
# Starts the program itself against an emulator at the build's own addresses,
# which one test at a time may hold.
vel_add_test(tst_app_process SOURCES app/bootstrap/tst_app_process.cpp TIMEOUT 180)
add_dependencies(tst_app_process velnoria velnoria-service-emulator)
target_compile_definitions(tst_app_process PRIVATE VEL_TEST_EMULATOR_PORT=${VEL_EMULATOR_PORT}
  VEL_TEST_EMULATOR_TLS_PORT=${VEL_EMULATOR_TLS_PORT})
set_tests_properties(tst_app_process PROPERTIES RESOURCE_LOCK vel-emulator-ports)
# Downloads listed again from their files alone take their items' titles from
# the emulator or from the cached details.
vel_add_test(tst_found_downloads SOURCES app/bootstrap/tst_found_downloads.cpp)
# Changes of identity as start-up wires them, across restarts of the test
# program itself, on a private session bus and keyring of its own.
vel_add_test(tst_identity_change_bin SOURCES app/bootstrap/tst_identity_change.cpp)
add_dependencies(tst_identity_change_bin velnoria-service-emulator)
set_tests_properties(tst_identity_change_bin PROPERTIES DISABLED TRUE)
add_test(NAME tst_identity_change COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-keyring.sh $<TARGET_FILE:tst_identity_change_bin>)
vel_test_timeout(tst_identity_change 300)
# A member's start: a stored session restored by the app's own start-up over
# the emulator, then playback through the service.
vel_add_test(tst_member_start SOURCES app/bootstrap/tst_member_start.cpp TIMEOUT 180)
add_dependencies(tst_member_start velnoria-service-emulator)
