vel_add_test(tst_report_form SOURCES features/reports/tst_report_form.cpp)
