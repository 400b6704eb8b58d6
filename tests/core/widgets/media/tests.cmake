vel_add_test(tst_media_card_rules SOURCES core/widgets/media/tst_media_card_rules.cpp)
vel_add_test(tst_svg_path SOURCES core/widgets/media/tst_svg_path.cpp)
vel_add_test(tst_soft_shadow QUICK SOURCES core/widgets/media/tst_soft_shadow.cpp)
