# reports: pages and views (velui).
qt_target_qml_sources(velui QML_FILES
  features/reports/MediaReportSheet.qml
  features/reports/ReportProblemSection.qml
)
