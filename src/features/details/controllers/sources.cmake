# Detail controllers, the ports of the detail pages, the formatters and the
# page states (velcore). Each page folder keeps its state beside its QML.
target_sources(velcore PRIVATE
  features/details/controllers/detail_controllers.h features/details/controllers/detail_controllers.cpp
  features/details/controllers/detail_ports.h features/details/controllers/detail_ports.cpp
  features/details/controllers/detail_formatters.h features/details/controllers/detail_formatters.cpp
  features/details/controllers/cover_palette.h features/details/controllers/cover_palette.cpp
  features/details/controllers/detail_tint.h features/details/controllers/detail_tint.cpp
  features/details/controllers/card_play.h features/details/controllers/card_play.cpp
  features/details/controllers/quick_download.h features/details/controllers/quick_download.cpp
  features/details/controllers/action_bar_layout.h features/details/controllers/action_bar_layout.cpp
  features/details/controllers/detail_screen_state.h features/details/controllers/detail_screen_state.cpp
  features/details/track/track_detail_screen_state.h features/details/track/track_detail_screen_state.cpp
  features/details/album/album_detail_screen_state.h features/details/album/album_detail_screen_state.cpp
  features/details/artist/artist_detail_screen_state.h features/details/artist/artist_detail_screen_state.cpp
  features/details/movie/movie_detail_screen_state.h features/details/movie/movie_detail_screen_state.cpp
  features/details/series/series_detail_screen_state.h features/details/series/series_detail_screen_state.cpp
  features/details/podcast/podcast_detail_screen_state.h features/details/podcast/podcast_detail_screen_state.cpp
)
# Registered with QML by file name.
target_include_directories(velcore PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/features/details/controllers
  ${CMAKE_CURRENT_SOURCE_DIR}/features/details/track
  ${CMAKE_CURRENT_SOURCE_DIR}/features/details/album
  ${CMAKE_CURRENT_SOURCE_DIR}/features/details/artist
  ${CMAKE_CURRENT_SOURCE_DIR}/features/details/movie
  ${CMAKE_CURRENT_SOURCE_DIR}/features/details/series
  ${CMAKE_CURRENT_SOURCE_DIR}/features/details/podcast)
