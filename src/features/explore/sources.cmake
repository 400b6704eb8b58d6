# Explore: the location filter, search, facets, suggestions, rails and recent
# searches, and the controllers of the landing and the suggestion list.
target_sources(velcore PRIVATE
  features/explore/form_encoding.h features/explore/form_encoding.cpp
  features/explore/explore_results_filter.h features/explore/explore_results_filter.cpp
  features/explore/search_models.h features/explore/search_models.cpp
  features/explore/search_results_repository.h features/explore/search_results_repository.cpp
  features/explore/search_facets_repository.h features/explore/search_facets_repository.cpp
  features/explore/suggest_repository.h features/explore/suggest_repository.cpp
  features/explore/rail.h features/explore/rail.cpp
  features/explore/explore_repository.h features/explore/explore_repository.cpp
  features/explore/recent_searches_store.h features/explore/recent_searches_store.cpp
  features/explore/explore_controller.h features/explore/explore_controller.cpp
  features/explore/suggest_controller.h features/explore/suggest_controller.cpp
  features/explore/explore_results_controller.h features/explore/explore_results_controller.cpp
  features/explore/explore_screen_state.h features/explore/explore_screen_state.cpp
  features/explore/explore_rail_screen_state.h features/explore/explore_rail_screen_state.cpp
  features/explore/explore_filter_sheet_state.h features/explore/explore_filter_sheet_state.cpp
)
# Registered with QML by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/explore)
