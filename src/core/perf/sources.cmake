# Launch marks on the developer timeline and the app-ready measurement.
set(VEL_BUILD_NUMBER "0" CACHE STRING "Build number; with the version it names the installed build")
target_sources(velcore PRIVATE
  core/perf/perf_marks.h core/perf/perf_marks.cpp
  core/perf/app_ready_tracker.h core/perf/app_ready_tracker.cpp
)
set_property(SOURCE core/perf/app_ready_tracker.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "VEL_BUILD_NUMBER=\"${VEL_BUILD_NUMBER}\"")
