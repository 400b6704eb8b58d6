#pragma once
// The real services behind the seams through which the detail pages, the
// settings' PIN row and their like reach work that landed on its own: the
// library's save mechanism, the profile gate in front of every play, sending
// to Telegram and the profiles' PIN sheets. Start-up installs them once.

#include "features/details/controllers/detail_ports.h"

namespace vel {

class PlaybackController;
class SettingsService;

// Likes, My List and follows through the library's own save: the local lists
// take the change at once, the service is told, and a refusal rolls the list
// back with the library's toast while the page that asked is there. A guest
// facing an installed service gets the sign-in dialog and nothing changes.
// Either way the page hears LibraryWriteDeclined and rolls back without a
// toast of its own.
class LibraryStorePort final : public LibraryPort {
public:
    using LibraryPort::LibraryPort;
    QCoro::Task<bool> loadSaved(LibrarySaveTarget target) override;
    QCoro::Task<> writeSaved(LibrarySaveTarget target, bool saved, QPointer<QObject> page, Show show) override;
};

// A detail page's play through the active profile's verdict (and the play
// method of films), then the playback gate. Null takes the app's.
ProfilePlayGate profileGatedDetailPlay(PlaybackController *playback = nullptr, SettingsService *settings = nullptr);

// Puts every real port in place of its in-memory default.
void installServicePorts();

} // namespace vel
