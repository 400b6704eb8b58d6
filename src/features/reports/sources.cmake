# Problem reports: the form, the report, their data source and the sheet's controller (velcore).
target_sources(velcore PRIVATE
  features/reports/media_report.h features/reports/media_report.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/reports)
