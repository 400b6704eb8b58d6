# The pending results that state panels show (velcore).
target_sources(velcore PRIVATE
  core/widgets/panels/async_result.h core/widgets/panels/async_result.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/widgets/panels)
