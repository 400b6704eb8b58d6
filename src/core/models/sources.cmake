# The catalog model: items, sections, feeds, series and artists.
target_sources(velcore PRIVATE
  core/models/media_kind.h core/models/media_kind.cpp
  core/models/json_fields.h core/models/json_fields.cpp
  core/models/model_support.h
  core/models/media_source.h core/models/media_source.cpp
  core/models/content_rating.h core/models/content_rating.cpp
  core/models/media_item.h core/models/media_item.cpp
  core/models/media_section.h core/models/media_section.cpp
  core/models/home_feed.h core/models/home_feed.cpp
  core/models/series_models.h core/models/series_models.cpp
  core/models/artist_profile.h core/models/artist_profile.cpp
  core/models/artist_facts.h core/models/artist_facts.cpp
)
