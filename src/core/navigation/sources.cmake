# In-app navigation: the router, the back history, the scroll state of
# visited locations and the navigation helpers.
target_sources(velcore PRIVATE
  core/navigation/router.h core/navigation/router.cpp
  core/navigation/history_service.h core/navigation/history_service.cpp
  core/navigation/scroll_state.h core/navigation/scroll_state.cpp
  core/navigation/navigation.h core/navigation/navigation.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/navigation)
