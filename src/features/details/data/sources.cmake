# Detail data: the detail sources (sample and REST), their mappers, the artist
# catalog, related lists and episode adjacency.
target_sources(velcore PRIVATE
  features/details/data/artist_catalog.h features/details/data/artist_catalog.cpp
  features/details/data/media_mapper.h features/details/data/media_mapper.cpp
  features/details/data/detail_repository.h features/details/data/detail_repository.cpp
  features/details/data/remote_detail_repository.h features/details/data/remote_detail_repository.cpp
  features/details/data/detail_wiring.h features/details/data/detail_wiring.cpp
)
