vel_add_test(tst_async_view SOURCES core/widgets/panels/tst_async_view.cpp)
