#pragma once
// What Play on a media card does. Songs play with the songs around them; an
// album or a series is fetched first and then played, unless another play
// started meanwhile (that one wins) or the card's page has gone.

#include "features/details/controllers/quick_download.h"
#include "core/models/media_item.h"

#include <QList>

#include <functional>
#include <optional>

namespace vel {

class DetailRepository;
class DownloadGate;
class DownloadStore;
class PlaybackService;
class SettingsService;

struct CardPlayContext {
    // Empty: always mounted.
    std::function<bool()> isMounted;
    // Null: the installed detail source, else the sample one.
    DetailRepository *repository = nullptr;
};

using CardPlay = std::function<void()>;

// Every play of the detail pages counts here; a fetch-then-play started
// before a later play gives up.
int noteDetailPlay();
int currentDetailPlay();

// Song: the songs of the list from the tapped one; album: fetch-then-play;
// anything else: none.
std::optional<CardPlay> cardPlayAction(QList<MediaItem> items, int index, CardPlayContext context = {});
// As cardPlayAction, and also films and podcasts (alone) and series (the
// first season, fetched).
std::optional<CardPlay> mediaPlayAction(QList<MediaItem> items, int index, CardPlayContext context = {});

// Play in a card's preview sheet: songs and albums as their card plays them,
// a film alone; series, podcasts and artists offer none.
std::optional<CardPlay> previewPlayAction(QList<MediaItem> items, int index, CardPlayContext context = {});

// What a card's quick download reaches. Null members take the app's own.
struct CardDownloadContext {
    // Empty: always mounted.
    std::function<bool()> isMounted;
    // Records the card's centre as the start of the fly-to-downloads dot.
    std::function<void()> captureOrigin;
    // Flies the dot from the last recorded origin.
    std::function<void()> fireFromLastOrigin;
    // Empty: the shell's toasts.
    std::function<void(const QString &text)> errorToast;
    DownloadStore *store = nullptr;
    DownloadGate *gate = nullptr;
    SettingsService *settings = nullptr;
    // Null: the installed playback service, else the item's own source.
    PlaybackService *service = nullptr;
    QuickDownloadDeps quick;
};

// Songs, albums and podcasts only: the gate first, then the quick download,
// the dot once something is queued, an error toast when nothing was.
std::optional<CardPlay> cardDownloadAction(MediaItem item, CardDownloadContext context = {});

} // namespace vel
