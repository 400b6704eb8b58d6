#pragma once
// Turning a catalog item into something the engine can play: its own signed
// address while that stays valid, else the stream the playback service's
// manifest offers for the user's quality. Also the rules for reading the
// expiry out of a signed address, and the coordinator that applies a
// resolution to the controller's current item in the four situations that
// need one.

#include "core/models/media_item.h"
#include "core/playback/data/playback_manifest.h"
#include "core/playback/data/playback_service.h"
#include "core/playback/playback_error.h"
#include "core/settings/settings_enums.h"
#include "core/utils/clock.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include "core/utils/lifetime.h"

namespace vel {

class AppLocalizations;
class PlaybackEngine;

// A signed address is used as it is only while it stays valid this long.
inline constexpr std::chrono::seconds kEmbeddedSourceMargin{300};
// The service answers a play tap within this, or the item's own source plays.
inline constexpr Millis kResolutionTimeout{2000};

struct ManifestResolution {
    PlaybackManifestPtr manifest; // null: none
    MediaItem item;
    // Whether `item` carries a stream chosen from the manifest; false means it
    // is exactly the item that was resolved.
    bool substituted = false;
};

// A downloaded file that plays an item, as offline playback decides it.
struct OfflinePlayableSource {
    MediaItem item;               // the item with its source on the local file
    PlaybackManifestPtr manifest; // the local subtitles, no variants
};
using OfflineResolver = std::function<QCoro::Task<std::optional<OfflinePlayableSource>>(MediaItem)>;

// The item's own address: the video address for films and series, else the
// audio address; nothing without a source.
std::optional<QUrl> embeddedStreamUrl(const MediaItem &item);

// When a signed address stops working, from "X-Amz-Date" + "X-Amz-Expires"
// (an unreadable pair counts as the epoch, long expired) or from "expires"
// next to a "signature" parameter; nothing for an unsigned address.
std::optional<QDateTime> signedUrlExpiry(const QUrl &url);

// Whether a play may start on the item's own signed address without waiting
// for the manifest: it must stay valid for more than 300 s, and without a
// requested start only songs, albums and trailers qualify (other kinds need
// the manifest's resume position).
bool canStartOnEmbeddedSource(const MediaItem &item, bool isTrailer, const QDateTime &now,
                              std::optional<Micros> startAt);

// Same host (any letter case) and same path; scheme, port and query differ
// between two signatures of one stream.
bool isSameStreamObject(const QUrl &a, const QUrl &b);

// The manifest, expiring no later than the address being played.
PlaybackManifestPtr manifestForEmbeddedPlayback(const PlaybackManifestPtr &manifest, const QUrl &playing);

// The item with `url` in place of its stream: the video address for films and
// series, else the audio address; the other address and the duration stay.
MediaItem withStreamUrl(const MediaItem &item, const QUrl &url);

// One fresh manifest fetch for the item, allowed 2 s plus the service's
// throttle wait, and the item with the stream chosen for `quality`. The two
// refusals are raised; any other failure (a malformed manifest included) or a
// time-out gives no manifest and the item unchanged.
QCoro::Task<ManifestResolution> resolveManifestSource(MediaItem item, StreamQuality quality,
                                                      PlaybackService *service,
                                                      Scheduler &scheduler = systemScheduler());

// `task`'s value, or nothing once `limit` has passed or `scheduler` is
// destroyed before it (the limit can then never come); the task runs on and
// its late outcome is dropped. Its failure within the limit is rethrown.
template<typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, Millis limit, Scheduler &scheduler) {
    SharedFuture<std::optional<T>> outcome;
    auto run = [](QCoro::Task<T> t, SharedFuture<std::optional<T>> out) -> QCoro::Task<> {
        try {
            T value = co_await std::move(t);
            out.setValue(std::optional<T>(std::move(value)));
        } catch (...) {
            out.setError(std::current_exception());
        }
    };
    (void)run(std::move(task), outcome);
    // A scheduler that goes drops the callbacks it has not run: the last copy
    // of this one going gives up the wait, whether or not it ran (after an
    // outcome, or a cancel, that changes nothing).
    struct GiveUpWhenDropped {
        SharedFuture<std::optional<T>> outcome;
        ~GiveUpWhenDropped() { outcome.setValue(std::optional<T>()); }
    };
    auto giveUp = std::make_shared<GiveUpWhenDropped>(outcome);
    TimerHandle timer = scheduler.singleShot(limit, [giveUp] { giveUp->outcome.setValue(std::optional<T>()); });
    giveUp.reset();
    std::optional<T> result = co_await outcome;
    timer.cancel();
    co_return result;
}

// Applies resolutions to the controller's current item. Built once by the
// controller, which hands it functions over its own state.
class ManifestResolutionCoordinator {
public:
    struct Hooks {
        PlaybackEngine *engine = nullptr;
        std::function<StreamQuality()> quality;
        std::function<PlaybackService *()> service;
        OfflineResolver offlinePlayback;
        std::function<MediaItem()> currentItem;
        std::function<Micros()> position;
        // Neither of these two notifies.
        std::function<void(const MediaItem &)> replaceCurrentItem;
        std::function<void(PlaybackManifestPtr)> storeManifest;
        std::function<void(PlaybackManifestPtr)> setManifest;
        std::function<QCoro::Task<>(std::optional<Micros>)> loadCurrent;
        // Called before each load of the engine that does not go through
        // loadCurrent, with the item loaded; may be empty.
        std::function<void(const QString &itemId)> beginLoad;
        std::function<bool()> isPlaying;
        std::function<void(bool)> setPlaying;
        std::function<void(const QString &, PlaybackErrorCode)> showError;
        std::function<void()> notify;
        std::function<std::shared_ptr<const AppLocalizations>()> texts;
        Scheduler *scheduler = nullptr;
    };

    explicit ManifestResolutionCoordinator(Hooks hooks);

    // Resolves (unless the caller did already) and loads a new current item,
    // preferring a downloaded file.
    QCoro::Task<> resolveAndLoad(MediaItem item, std::optional<Micros> startAt = std::nullopt,
                                 bool manifestResolved = false, PlaybackManifestPtr resolved = {});
    // After a start on the item's own address: installs the manifest and
    // switches streams only when the chosen one is another object.
    QCoro::Task<> upgradeFromManifest(MediaItem item);
    // A resume from pause with a stale manifest.
    QCoro::Task<> refreshStaleManifestAndResume();
    // The first engine error of a manifest-backed item.
    QCoro::Task<> retryManifestBackedPlayback();

private:
    QCoro::Task<ManifestResolution> resolve(MediaItem item);
    // Resolves `item`; a stream-limit or age refusal reacts (only while the
    // item is still current) and gives nothing.
    QCoro::Task<std::optional<ManifestResolution>> resolveOrRefuse(MediaItem item);
    bool isCurrent(const MediaItem &item) const;
    void reactToStreamLimit();
    void reactToAgeRestriction();
    void refuse(const QString &text);
    QCoro::Task<> reloadAtNotedPosition(MediaItem noted, bool retry);

    Hooks m;
    LifeToken m_life;
};

} // namespace vel
