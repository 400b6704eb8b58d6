# The detail pages and the page kit they are drawn with (velui).
qt_target_qml_sources(velui QML_FILES
  features/details/widgets/DetailScaffold.qml
  features/details/widgets/AudioDetailScaffold.qml
  features/details/widgets/DetailBackdrop.qml
  features/details/widgets/DetailHero.qml
  features/details/widgets/DetailActionBar.qml
  features/details/widgets/DetailSection.qml
  features/details/widgets/DetailRail.qml
  features/details/widgets/MediaPreview.qml
  features/details/widgets/DetailShimmer.qml
  features/details/widgets/TrackRow.qml
  features/details/widgets/TrackList.qml
  features/details/widgets/RelatedTileList.qml
  features/details/widgets/ContinueBanner.qml
  features/details/widgets/ChipRow.qml
  features/details/widgets/SeasonPills.qml
  features/details/widgets/EpisodeTile.qml
  features/details/widgets/SeriesEpisodeList.qml
  features/details/widgets/SeriesEmptyEpisodes.qml
  features/details/widgets/SeriesResumeBanner.qml
  features/details/widgets/SeriesResumeActionBar.qml
  features/details/widgets/ArtistLink.qml
  features/details/widgets/ArtistLinkSection.qml
  features/details/widgets/TrailerTile.qml
  features/details/widgets/DownloadIconButton.qml
  features/details/widgets/DisabledDownloadButton.qml
  features/details/widgets/HeroBackButton.qml
  features/details/widgets/HeroSubtitleLink.qml
  features/details/widgets/DetailAsyncView.qml
  features/details/widgets/AboutCard.qml
  features/details/widgets/ArtistFactsRow.qml
  features/details/widgets/ArtistGenreChips.qml
  features/details/widgets/AudioDetailHero.qml
  features/details/widgets/MetaLine.qml
  features/details/widgets/EmptyTracklist.qml
  features/details/widgets/AudioRail.qml
  features/details/widgets/AudioSideRail.qml
  features/details/widgets/AdvisoryChips.qml
  features/details/track/TrackDetailScreen.qml
  features/details/album/AlbumDetailScreen.qml
  features/details/artist/ArtistDetailScreen.qml
  features/details/artist/ArtistCatalogSection.qml
  features/details/artist/NoTracksGlyph.qml
  features/details/movie/MovieDetailScreen.qml
  features/details/series/SeriesDetailScreen.qml
  features/details/podcast/PodcastDetailScreen.qml
)
# The available width passed down a detail body and the two-column body (velui).
target_sources(velui PRIVATE
  features/details/widgets/detail_layout.h features/details/widgets/detail_layout.cpp
)
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/details/widgets)
# The cards' preview and quick download for QML (velui: the download dot
# starts at the card).
target_sources(velui PRIVATE
  features/details/widgets/card_actions.h features/details/widgets/card_actions.cpp
)
# The cover a page shows, read back for its palette (velui: it reads the scene).
target_sources(velui PRIVATE
  features/details/widgets/cover_image_reader.h features/details/widgets/cover_image_reader.cpp
)
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/details/widgets)
set_source_files_properties(features/details/widgets/MediaPreviewSheet.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(velui QML_FILES
  features/details/widgets/MediaPreviewSheet.qml
  features/details/widgets/CardPreviewContent.qml
)
