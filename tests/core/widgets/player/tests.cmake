vel_add_test(tst_player_overlay_model SOURCES core/widgets/player/tst_player_overlay_model.cpp)
vel_add_test(tst_player_rules SOURCES core/widgets/player/tst_player_rules.cpp)
vel_add_test(tst_player_views QUICK SOURCES core/widgets/player/tst_player_views.cpp)
target_compile_definitions(tst_player_views PRIVATE VEL_PLAYER_QML_DIR="${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/player/qml")
