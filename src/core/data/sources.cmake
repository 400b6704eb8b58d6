# Detail bundles, explore pages and the built-in sample catalog.
target_sources(velcore PRIVATE
  core/data/offline_miss.h
  core/data/detail_bundles.h core/data/detail_bundles.cpp
  core/data/explore_page.h core/data/explore_page.cpp
  core/data/demo_media.h core/data/demo_media.cpp
  core/data/demo_catalog.h core/data/demo_catalog.cpp
)
# Where the sample catalog finds the media that scripts/setup generates;
# VELNORIA_MEDIA_DIR overrides it at run time. A header rather than a compiler
# define, so only the one file that reads it depends on this checkout's folder.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/core/data/demo_media_dir.h
  CONTENT "#pragma once\n#define VEL_DEMO_MEDIA_DIR \"@VEL_STATE_DIR@/media\"\n" @ONLY)
# The lyrics and subtitles of the sample catalog, at ":/assets/lyrics/…" and
# ":/assets/subs/…".
qt_add_resources(velcore "vel_text_assets"
  PREFIX "/assets"
  BASE "${CMAKE_SOURCE_DIR}/assets"
  FILES
    ${CMAKE_SOURCE_DIR}/assets/lyrics/afterglow.lrc
    ${CMAKE_SOURCE_DIR}/assets/lyrics/static-bloom.lrc
    ${CMAKE_SOURCE_DIR}/assets/subs/midnight-circuit.vtt)
