# Library: likes, My List, playlists and their mirror, the save toggle, the
# section controller and the library's start-up (velcore).
target_sources(velcore PRIVATE
  features/library/library_store.h features/library/library_store.cpp
  features/library/library_entry.h features/library/library_entry.cpp
  features/library/favorites.h features/library/favorites.cpp
  features/library/watchlist.h features/library/watchlist.cpp
  features/library/playlists.h features/library/playlists.cpp
  features/library/library_save.h features/library/library_save.cpp
  features/library/library_controller.h features/library/library_controller.cpp
  features/library/library_pages.h features/library/library_pages.cpp
  features/library/library_install.h features/library/library_install.cpp
  features/follows/followed_artist.h features/follows/followed_artist.cpp
  features/follows/follows_repository.h features/follows/follows_repository.cpp
  features/follows/demo_follows_repository.h features/follows/demo_follows_repository.cpp
  features/follows/follows_controller.h features/follows/follows_controller.cpp
)
# Registered with QML by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/library
  ${CMAKE_CURRENT_SOURCE_DIR}/features/follows)
