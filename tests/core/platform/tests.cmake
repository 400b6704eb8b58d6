vel_add_test(tst_platform_ports SOURCES core/platform/tst_platform_ports.cpp)
vel_add_test(tst_heap_release SOURCES core/platform/tst_heap_release.cpp)
# Drives a real (offscreen) window, so it links the views' library.
vel_add_test(tst_window_fullscreen_port QUICK SOURCES core/platform/tst_window_fullscreen_port.cpp)
