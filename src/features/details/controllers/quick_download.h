#pragma once
// The download action of cards: one item, or an album's tracks or a show's
// episodes in one batch.

#include "core/downloads/download_store.h"
#include "core/models/media_item.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace vel {

class DetailRepository;
class PlaybackService;
class SettingsService;

struct QuickDownloadDeps {
    // Null: the installed detail source, else the sample one.
    DetailRepository *repository = nullptr;
    // Whether a user is signed in; null: the app's sign-in state.
    std::function<bool()> signedIn;
};

// How many items were handed to the store: 1 or 0 for a single item, the
// batch's count for an album or a show (0 for a guest or members that could
// not be loaded).
QCoro::Task<int> quickDownload(DownloadStore &store, MediaItem item, std::function<void()> onVisible,
                               PlaybackService *service, SettingsService &settings, QuickDownloadDeps deps = {});

} // namespace vel
