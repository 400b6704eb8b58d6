/*
 * Turns a tapped card into a deferred action, or into none when its kind or index offers nothing.
 * Building the action starts nothing: plays, fetches and the download gate wait until the returned
 * function is called. Items that need no fetch go straight to the gated play, while albums and
 * series pass through a coroutine that fetches, checks that it is still wanted, and then plays.
 * Those paths share one serial number, which tells a waiting fetch that a later play has overtaken
 * it. Downloads run a separate coroutine that reports failure by toast.
 */
#include "features/details/controllers/card_play.h"

#include "app_localizations.h"
#include "core/downloads/download_store.h"
#include "core/l10n/l10n_support.h"
#include "core/playback/data/playback_service.h"
#include "core/playback/queue/offline_playback.h"
#include "core/settings/settings_service.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/details/controllers/detail_controllers.h"
#include "features/details/controllers/detail_ports.h"
#include "features/details/data/detail_repository.h"

#include <QPointer>

namespace vel {

namespace {
// The one counter behind noteDetailPlay and currentDetailPlay. It is a plain int without a lock,
// so both belong on one thread.
int &playSerial() {
    static int serial = 0;
    return serial;
}

// Counting the play before it starts makes a fetch still waiting on an older serial give up.
void play(QList<MediaItem> items, int startIndex, std::function<bool()> shown) {
    noteDetailPlay();
    DetailPlayOptions options;
    options.startIndex = startIndex;
    options.shown = std::move(shown);
    startGatedPlay(std::move(items), std::move(options));
}

using Fetch = std::function<QCoro::Task<QList<MediaItem>>()>;

// The tapped item's request opens at once (the player may show it pending);
// a later play anywhere makes it stale, and a request given up is settled.
QCoro::Task<> fetchThenPlay(CardPlayContext context, MediaItem tapped, Fetch fetch) {
    const int serial = noteDetailPlay();
    std::optional<PendingPlay> pending;
    if (auto &start = detailPendingPlay()) pending = start(tapped);
    QList<MediaItem> items;
    try {
        // `fetch` is a parameter and so lives in this coroutine's frame. Its lambda is itself a
        // coroutine that reads its captures after suspending, so it must not be destroyed before
        // the await ends.
        items = co_await fetch();
    } catch (...) {
        // A failed fetch continues as an empty list, so both cases end in the same toast below,
        // after the stale and mounted checks.
        items.clear();
    }
    // An open pending request decides for itself whether it is current; the serial counts only
    // without one. Tap album A (serial 4), then album B (serial 5): when A's answer arrives it
    // finds 5 and leaves without a toast.
    if (pending ? !pending->isCurrent() : serial != currentDetailPlay()) co_return;
    const auto abandon = [&pending] {
        if (pending) pending->abandon();
    };
    // The page may have gone during the fetch, so this is asked again here and comes before the
    // toast.
    if (context.isMounted && !context.isMounted()) {
        abandon();
        co_return;
    }
    if (items.isEmpty()) {
        abandon();
        chrome::ChromeToasts::instance().show(currentLocalizations().detailNoStream());
        co_return;
    }
    DetailPlayOptions options;
    // The request opened at the tap is handed on. The play was counted there too, so
    // noteDetailPlay is not called a second time.
    options.pendingPlay = std::move(pending);
    options.shown = context.isMounted;
    startGatedPlay(std::move(items), std::move(options));
}

bool mounted(const CardDownloadContext &context) { return !context.isMounted || context.isMounted(); }

QCoro::Task<> runCardDownload(MediaItem item, CardDownloadContext context) {
    // quickDownload receives this as a callback, so the page is checked when it fires and not when
    // it is made.
    std::function<void()> onVisible = [context] {
        if (mounted(context) && context.fireFromLastOrigin) context.fireFromLastOrigin();
    };
    DownloadStore &store = context.store ? *context.store : downloadStore();
    SettingsService &settings = context.settings ? *context.settings : demoSettings();
    PlaybackService *service = context.service ? context.service : installedPlaybackService();
    // Read before `item` is moved into quickDownload; the failure toast needs it afterwards.
    const QString title = item.title();
    // The card's callbacks belong to the page that holds the store's view:
    // with the store gone, nobody is left to tell.
    const QPointer<DownloadStore> alive(&store);
    int count = 0;
    try {
        count = co_await quickDownload(store, std::move(item), std::move(onVisible), service, settings, context.quick);
    } catch (const std::exception &e) {
        // A broken answer ends like nothing queued: the user hears it once.
        qWarning().noquote() << "card download failed:" << e.what();
        count = 0;
    } catch (...) {
        count = 0;
    }
    // One or more queued items count as success and stay silent. `alive` comes first because the
    // card's callbacks may not be used once the store is gone.
    if (!alive || count >= 1 || !mounted(context)) co_return;
    const QString text = currentLocalizations().detailCardDownloadFailed(title);
    if (context.errorToast) context.errorToast(text);
    else chrome::ChromeToasts::instance().error(text);
}

DetailRepository &sourceOf(const CardPlayContext &context) {
    return context.repository ? *context.repository : detailRepository();
}
} // namespace

int noteDetailPlay() { return ++playSerial(); }
int currentDetailPlay() { return playSerial(); }

std::optional<CardPlay> cardPlayAction(QList<MediaItem> items, int index, CardPlayContext context) {
    if (index < 0 || index >= items.size()) return std::nullopt;
    const MediaItem tapped = items.at(index);
    // Albums go to mediaPlayAction, which in turn sends songs back here. Each handles the kind it
    // receives from the other, so the two don't loop.
    if (tapped.kind() == MediaKind::Album) return mediaPlayAction(std::move(items), index, std::move(context));
    if (tapped.kind() != MediaKind::Song) return std::nullopt;
    return [items, index, shown = context.isMounted] {
        QList<MediaItem> songs;
        int start = 0;
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i).kind() != MediaKind::Song) continue;
            // Dropping the other kinds shifts positions, so the start is the number of songs
            // already kept. For album, song, song with index 2 the queue holds two songs and
            // starts at 1.
            if (i == index) start = static_cast<int>(songs.size());
            songs.push_back(items.at(i));
        }
        play(songs, start, shown);
    };
}

std::optional<CardPlay> previewPlayAction(QList<MediaItem> items, int index, CardPlayContext context) {
    if (index < 0 || index >= items.size()) return std::nullopt;
    const MediaItem tapped = items.at(index);
    switch (tapped.kind()) {
    case MediaKind::Song:
    case MediaKind::Album: return cardPlayAction(std::move(items), index, std::move(context));
    case MediaKind::Movie: return [tapped, shown = context.isMounted] { play({tapped}, 0, shown); };
    default: return std::nullopt;
    }
}

std::optional<CardPlay> cardDownloadAction(MediaItem item, CardDownloadContext context) {
    const MediaKind kind = item.kind();
    if (kind != MediaKind::Song && kind != MediaKind::Album && kind != MediaKind::Podcast) return std::nullopt;
    return [item, context] {
        // The action may be called long after it was made, so page and gate are both checked at
        // the tap. The origin is recorded before the coroutine starts, since its callback flies
        // the dot from there.
        if (!mounted(context)) return;
        DownloadGate &gate = context.gate ? *context.gate : downloadGate();
        if (!gate.canDownload(item)) return;
        if (context.captureOrigin) context.captureOrigin();
        fireAndForget(runCardDownload(item, context), QStringLiteral("card download: "));
    };
}

std::optional<CardPlay> mediaPlayAction(QList<MediaItem> items, int index, CardPlayContext context) {
    if (index < 0 || index >= items.size()) return std::nullopt;
    const MediaItem tapped = items.at(index);
    switch (tapped.kind()) {
    case MediaKind::Song: return cardPlayAction(std::move(items), index, std::move(context));
    case MediaKind::Movie:
    case MediaKind::Podcast: return [tapped, shown = context.isMounted] { play({tapped}, 0, shown); };
    case MediaKind::Album:
        return [tapped, context] {
            // The repository is looked up at the tap, not when the action is made. The fetch keeps
            // a bare pointer to it, so it must outlive the request.
            DetailRepository *repo = &sourceOf(context);
            const QString id = tapped.id();
            fireAndForget(fetchThenPlay(context, tapped, [repo, id]() -> QCoro::Task<QList<MediaItem>> {
                              AlbumBundle bundle = co_await repo->fetchAlbumBundle(id);
                              co_return bundle.tracklist();
                          }),
                          QStringLiteral("card play: "));
        };
    case MediaKind::Series:
        return [tapped, context] {
            DetailRepository *repo = &sourceOf(context);
            const QString id = tapped.id();
            fireAndForget(fetchThenPlay(context, tapped, [repo, id]() -> QCoro::Task<QList<MediaItem>> {
                              SeriesBundle bundle = co_await repo->fetchSeriesBundle(id);
                              // An empty list takes fetchThenPlay's no-stream path; first() below
                              // needs at least one season.
                              if (bundle.seasons().isEmpty()) co_return QList<MediaItem>();
                              const SeriesDetail detail(id, bundle.seasons());
                              // The series is registered before its queue is returned, so it is
                              // known by the time playback starts.
                              registerLiveSeries(detail);
                              co_return seasonPlayQueue(detail, bundle.seasons().first(), bundle.series());
                          }),
                          QStringLiteral("card play: "));
        };
    case MediaKind::Artist: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vel
