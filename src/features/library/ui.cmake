# Library: the hub, section, playlist and followed-artists pages and their
# components (velui).
set(_vel_library_singletons features/library/PlaylistOptionsSheet.qml features/library/LibraryTexts.qml)
set_source_files_properties(${_vel_library_singletons} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(velui QML_FILES
  ${_vel_library_singletons}
  features/library/PlaylistOptionsContent.qml
  features/library/LibraryPageHeader.qml
  features/library/LibraryEmptyState.qml
  features/library/LibraryListRow.qml
  features/library/LibraryMediaGrid.qml
  features/library/LibraryCategoryList.qml
  features/library/LibrarySortFilterBar.qml
  features/library/NewPlaylistButton.qml
  features/library/PlaylistArtwork.qml
  features/library/LibrarySignInDialogHost.qml
  features/library/LibraryHubScreen.qml
  features/library/LibrarySectionScreen.qml
  features/library/PlaylistDetailScreen.qml
  features/library/FollowedArtistsScreen.qml
)
