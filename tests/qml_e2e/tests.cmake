# The explore page end to end against the service emulator (real HTTP, real keys),
# and covers loaded from it.
vel_add_test(tst_explore_e2e QUICK SOURCES qml_e2e/tst_explore_e2e_main.cpp TIMEOUT 180)
target_compile_definitions(tst_explore_e2e PRIVATE VEL_QML_E2E_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/qml_e2e")
