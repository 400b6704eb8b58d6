# The real root window, under Xvfb like the app.
vel_add_test(tst_app_window QUICK XVFB SOURCES app/window/tst_app_window.cpp TIMEOUT 240)
