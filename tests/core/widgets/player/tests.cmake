vel_add_test(tst_player_overlay_model SOURCES core/widgets/player/tst_player_overlay_model.cpp)
vel_add_test(tst_player_rules SOURCES core/widgets/player/tst_player_rules.cpp)
