# Crash and client error reports.
target_sources(velcore PRIVATE
  core/crash/crash_reporter.h core/crash/crash_reporter.cpp
  core/crash/client_error_sink.h core/crash/client_error_sink.cpp
)
