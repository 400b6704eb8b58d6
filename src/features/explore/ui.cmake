# Explore: the page, its rails and pager (velui).
qt_target_qml_sources(velui QML_FILES
  features/explore/ExploreScreen.qml
  features/explore/ExplorePanelScroll.qml
  features/explore/ExploreRailBlock.qml
  features/explore/ExplorePager.qml
  features/explore/SuggestOverlayPanel.qml
  features/explore/ExploreRailScreen.qml
  features/explore/ExploreFilterSheet.qml
  features/explore/ExploreFilterSortBar.qml
  features/explore/ExploreLayoutToggle.qml
  features/explore/ExploreSongRow.qml
  features/explore/ExploreDiscoveryView.qml
  features/explore/RailChipsRow.qml
  features/explore/RankedMediaList.qml
  features/explore/RecentlyViewedList.qml
  features/explore/RecentSearchChips.qml
  features/explore/ArtistAvatarGrid.qml
  features/explore/ExploreErrorView.qml
)
