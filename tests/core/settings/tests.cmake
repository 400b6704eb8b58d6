# The QML plugin is linked so the test can check what QML sees of the settings.
vel_add_test(tst_settings_service SOURCES core/settings/tst_settings_service.cpp LIBS velcoreplugin)
