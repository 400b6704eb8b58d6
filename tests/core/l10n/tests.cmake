vel_add_test(tst_localizations SOURCES core/l10n/tst_localizations.cpp)
