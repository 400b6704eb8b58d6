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
  features/details/widgets/EpisodeList.qml
  features/details/widgets/ArtistLink.qml
  features/details/widgets/TrailerTile.qml
  features/details/track/TrackDetailScreen.qml
  features/details/album/AlbumDetailScreen.qml
  features/details/artist/ArtistDetailScreen.qml
  features/details/artist/ArtistCatalogSection.qml
  features/details/movie/MovieDetailScreen.qml
  features/details/series/SeriesDetailScreen.qml
  features/details/podcast/PodcastDetailScreen.qml
)
