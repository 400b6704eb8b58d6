# Home: the content-item reader, the sample and remote home feeds, the feed's
# background refresh and recommendation buckets.
target_sources(velcore PRIVATE
  features/home/content_item_mapper.h features/home/content_item_mapper.cpp
  features/home/viewing_scope.h features/home/viewing_scope.cpp
  features/home/demo_catalog_repository.h features/home/demo_catalog_repository.cpp
  features/home/sync_service.h features/home/sync_service.cpp
  features/home/remote_home_repository.h features/home/remote_home_repository.cpp
  features/home/recommendations_repository.h features/home/recommendations_repository.cpp
  features/home/home_screen_state.h features/home/home_screen_state.cpp
  features/home/home_hero_slider_state.h features/home/home_hero_slider_state.cpp
)
# Registered with QML by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/home)
