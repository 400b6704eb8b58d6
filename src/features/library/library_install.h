#pragma once
// Start-up of the library: the service stores of likes, My List, playlists
// and follows, the playlists of the active profile, and the ports through
// which the kit's sheets and sign-in reach the library's lists.

#include <QCoro/QCoroTask>

namespace vel {

// Installs the service stores in their start-up order and replaces the
// in-memory ports.
QCoro::Task<> installLibrary();
// Binds the playlists to the preferences and the active profile.
void hydrateLibraryPlaylists();

// The kit's add-to-playlist sheet reads and fills the local playlists (part
// of installLibrary).
void installPlaylistSheetPort();
// The kit's add-to-playlist sheet asks a guest to sign in first while the
// playlists are kept on the service (part of installLibrary).
void installPlaylistSignInGate();

} // namespace vel
