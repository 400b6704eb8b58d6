vel_add_test(tst_glyph_set SOURCES core/widgets/kit/tst_glyph_set.cpp)
vel_add_test(tst_kit_glyph QUICK SOURCES core/widgets/kit/tst_kit_glyph.cpp)
