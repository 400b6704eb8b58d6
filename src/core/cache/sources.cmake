# Bounded caches, the item registry and their mirror in preferences.
target_sources(velcore PRIVATE
  core/cache/async_cache.h
  core/cache/app_cache.h core/cache/app_cache.cpp
  core/cache/media_item_registry.h core/cache/media_item_registry.cpp
  core/cache/cache_codecs.h core/cache/cache_codecs.cpp
  core/cache/persistent_cache_store.h core/cache/persistent_cache_store.cpp
)
