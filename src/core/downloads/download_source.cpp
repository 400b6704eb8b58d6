/*
 * Finds the URL a download is fetched from, and gets stopped downloads going again with a stored,
 * rebuilt or refreshed request. A provider of three functions supplies URLs from playback
 * manifests or the refresh endpoint. The resubmit coordinator keeps one engine request per id,
 * updates it with what the provider returns and enqueues it again. The retry scheduler sits on
 * top: it sets a timer per failed item and, when that fires, resubmits the stored request or has
 * one rebuilt. Items are read and written through the store hooks, and are read again after an
 * await because they may have changed or gone meanwhile.
 */
#include "core/downloads/download_source.h"

#include "core/network/api_config.h"
#include "core/network/api_client.h"
#include "core/playback/data/playback_service.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "core/utils/json.h"

#include <algorithm>
#include <stdexcept>

namespace vel {

namespace {

// A new task starts with no verdict on a file it has not fetched yet: one
// carried over from the file it replaces would fail it after a restart.
QString submittedMetaData(const DownloadItem &item) {
    return item.copyWith({.status = DownloadItemStatus::queued}).metaDataText();
}

// The store's own naming hook wins when it is set; otherwise the name is derived from the id and
// URL.
QString filenameOf(const DownloadStoreHooks &hooks, const QString &id, const QString &url) {
    return hooks.filename ? hooks.filename(id, url) : downloadFilename(id, url);
}

// Decides which scale `coarseQualityBucket` applies to a manifest's quality label.
bool isAudioKind(MediaKind kind) {
    return kind == MediaKind::Song || kind == MediaKind::Album || kind == MediaKind::Podcast;
}

// Shared by the provider's functions and copied into each coroutine, so it survives a provider
// destroyed in mid-request. The client is a plain pointer and must outlive them all. The two
// functions may be empty; `freshRendition` covers both cases.
struct ProviderDeps {
    ApiClient *api;
    std::function<PlaybackService *()> service;
    std::function<StreamQuality()> quality;
};

// Picks the best download of a manifest for the quality set at this moment, or hd when no quality
// function is given. It throws instead of returning an empty value, so a missing service, manifest
// or rendition reaches the callers as one kind of failure, which the coordinator catches.
QCoro::Task<ManifestDownloadQuality> freshRendition(std::shared_ptr<ProviderDeps> deps, QString mediaId) {
    PlaybackService *service = deps->service ? deps->service() : nullptr;
    if (!service) throw std::runtime_error("no remote playback service wired");
    const PlaybackManifestPtr manifest = co_await service->manifest(mediaId, true);
    std::optional<ManifestDownloadQuality> best;
    if (manifest) best = manifest->bestDownloadFor(deps->quality ? deps->quality() : StreamQuality::hd);
    if (!best) throw std::runtime_error("no downloadable rendition for " + json::toStd(mediaId));
    ManifestDownloadQuality out = *best;
    co_return out;
}

QCoro::Task<QString> forEnqueueImpl(std::shared_ptr<ProviderDeps> deps, QString mediaId) {
    const ManifestDownloadQuality rendition = co_await freshRendition(deps, mediaId);
    QString url = rendition.url.toString();
    co_return url;
}

QCoro::Task<FreshDownload> freshDownloadImpl(std::shared_ptr<ProviderDeps> deps, QString mediaId) {
    const ManifestDownloadQuality rendition = co_await freshRendition(deps, mediaId);
    FreshDownload out{rendition.sizeBytes.value_or(0), rendition.url.toString()};
    co_return out;
}

// Tries the refresh endpoint first, with the item's stored quality, and falls back to a manifest,
// where the current setting decides. A throw from here therefore means that both ways failed.
QCoro::Task<QString> onAuthErrorImpl(std::shared_ptr<ProviderDeps> deps, QString mediaId, QString quality) {
    std::optional<QString> url;
    try {
        Json body = Json::object();
        body["media_id"] = json::toStd(mediaId);
        body["quality"] = json::toStd(quality);
        const std::optional<Json> payload = body;
        const QString path = QStringLiteral("/downloads/refresh-url");
        const Json answer = co_await deps->api->post(path, payload, true);
        // An answer that is not an object, or that has a missing or empty "url", counts as no
        // answer and takes the fallback too.
        const auto value = answer.is_object() ? json::lenient<QString>(answer, "url") : std::nullopt;
        if (value && !value->isEmpty()) url = value;
    } catch (...) {
        // Any refusal falls back to a fresh manifest below.
    }
    // The fallback needs `co_await`, which C++ does not allow inside a catch handler, so the
    // outcome is carried out of the try block in `url`.
    if (url) co_return *url;
    QString fallback = co_await forEnqueueImpl(deps, mediaId);
    co_return fallback;
}

} // namespace

// Without a service the item's own source URL is used, with size 0 and no quality. With one, the
// manifest decides, and a result without a URL means that nothing can be downloaded.
QCoro::Task<ResolvedDownloadSource> resolveDownloadSource(MediaItem item, StreamQuality quality,
                                                          PlaybackService *service) {
    if (!service) {
        ResolvedDownloadSource fallback{downloadUrlFor(item), 0, QString(), true, {}};
        co_return fallback;
    }
    PlaybackManifestPtr manifest;
    try {
        // Only these two refusals are turned into an empty result. Other exceptions pass to the
        // caller.
        manifest = co_await service->manifest(item.id(), false);
    } catch (const PlaybackStreamLimitExceeded &) {
    } catch (const PlaybackAgeRestricted &) {
    }
    ResolvedDownloadSource out;
    if (!manifest) co_return out;
    const auto best = manifest->bestDownloadFor(quality);
    if (!best) co_return out;
    out.url = best->url.toString();
    out.sizeBytes = best->sizeBytes.value_or(0);
    out.quality = coarseQualityBucket(best->quality, isAudioKind(item.kind()));
    for (const auto &subtitle : manifest->subtitles) {
        out.subtitles.append({subtitle.url.toString(), subtitle.format, subtitle.language});
    }
    co_return out;
}

// The item id serves as both download id and media id. What the media item does not know, such as
// its place in a series or the expected size, comes from the options.
DownloadItem mediaItemToDownloadItem(const MediaItem &item, const DownloadItemOptions &options) {
    DownloadItem out;
    out.id = item.id();
    out.mediaId = item.id();
    out.title = item.title();
    out.subtitle = item.subtitle();
    out.kind = item.kind();
    out.artSeed = item.artSeed();
    out.artUrl = item.artworkUrl();
    out.seriesId = options.seriesId;
    out.seasonNumber = options.seasonNumber;
    out.episodeNumber = options.episodeNumber;
    out.albumId = options.albumId;
    out.expectedBytes = options.expectedBytes;
    out.quality = options.quality;
    out.status = DownloadItemStatus::queued;
    return out;
}

// Maps a free label to "sd", "hd" or "fhd". A label that already is a bucket passes through after
// trimming and lowercasing; otherwise its digits are read as a number, so "720p" becomes 720 and
// gives "hd" for video. No digits, or a number too large for the type, gives an empty text.
QString coarseQualityBucket(const QString &label, bool isAudio) {
    const QString text = label.trimmed().toLower();
    if (text.isEmpty()) return {};
    if (text == QLatin1String("sd") || text == QLatin1String("hd") || text == QLatin1String("fhd")) return text;
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok) return {};
    // The audio limits are uneven: 256 itself is still "hd" and only more is "fhd", while 128 is
    // already "hd". For video, 1080 and 720 belong to the higher bucket.
    if (isAudio) return value > 256 ? QStringLiteral("fhd") : value >= 128 ? QStringLiteral("hd") : QStringLiteral("sd");
    return value >= 1080 ? QStringLiteral("fhd") : value >= 720 ? QStringLiteral("hd") : QStringLiteral("sd");
}

// A source with both URLs gives the video one.
std::optional<QString> downloadUrlFor(const MediaItem &item) {
    if (!item.source()) return std::nullopt;
    if (item.source()->videoUrl()) return item.source()->videoUrl()->toString();
    if (item.source()->audioUrl()) return item.source()->audioUrl()->toString();
    return std::nullopt;
}

UrlProvider makeDownloadUrlProvider(ApiClient &api, std::function<PlaybackService *()> service,
                                    std::function<StreamQuality()> quality) {
    auto deps = std::make_shared<ProviderDeps>(ProviderDeps{&api, std::move(service), std::move(quality)});
    // The quality argument is not consulted for a fresh rendition: the
    // download-quality setting decides.
    return UrlProvider{
        .forEnqueue = [deps](QString mediaId, QString) { return forEnqueueImpl(deps, std::move(mediaId)); },
        .onAuthError = [deps](QString mediaId, QString quality) {
            return onAuthErrorImpl(deps, std::move(mediaId), std::move(quality));
        },
        .freshDownload = [deps](QString mediaId, QString) { return freshDownloadImpl(deps, std::move(mediaId)); }};
}

// Built once, on the first call. The service and the quality setting are asked for at each
// request, so a service installed later or a changed setting takes effect without rebuilding the
// provider.
UrlProvider &appDownloadUrlProvider() {
    static UrlProvider provider = makeDownloadUrlProvider(
        appApiClient(), [] { return installedPlaybackService(); }, [] { return demoSettings().downloadQuality(); });
    return provider;
}

// Returns a copy, so the caller can alter it without touching the stored request.
std::optional<EngineDownloadRequest> DownloadResubmitCoordinator::request(const QString &id) const {
    const auto it = m_requests.constFind(id);
    if (it == m_requests.constEnd()) return std::nullopt;
    return *it;
}

// An item that has left the store in the meantime is left alone, and nothing is published.
void DownloadResubmitCoordinator::markFailed(const QString &id) {
    if (const auto current = m_hooks.item(id)) {
        m_hooks.put(current->copyWith({.status = DownloadItemStatus::failed}));
        m_hooks.publish();
    }
}

// Used when no URL could be obtained. The failure handler, when set, takes over completely: the
// item is then not marked failed here.
void DownloadResubmitCoordinator::sourceFailed(const QString &id) {
    if (m_onSourceFailure) m_onSourceFailure(id);
    else markFailed(id);
}

// Enqueues the stored request for the id and does nothing without one, so `remember` has to come
// before it. The item is shown as queued before the engine answers and is marked failed if the
// engine declines.
QCoro::Task<> DownloadResubmitCoordinator::resubmit(QString id) {
    if (!m_requests.contains(id)) co_return;
    if (const auto current = m_hooks.item(id)) {
        m_hooks.put(current->copyWith({.status = DownloadItemStatus::queued}));
        m_hooks.publish();
        // A move in the queue: the record the resubmission writes keeps the
        // new place too, or a restart would put the item back where it was.
        if (current->priority != m_requests[id].priority) {
            m_requests[id] = m_requests[id].copyWith({.metaData = submittedMetaData(*current), .priority = current->priority});
        }
    }
    // Copied out of the map, because the stored entry may be changed or removed while the enqueue
    // is suspended.
    const EngineDownloadRequest request = m_requests.value(id);
    const LifeWatch alive = m_life.watch();
    const bool accepted = co_await m_engine.enqueue(request);
    if (alive && !accepted) markFailed(id);
}

// For an item that has no stored request, for example one whose retry outlived the request: asks
// for a URL, builds the request from the item and resubmits it. Without an item or a provider it
// returns and changes nothing.
QCoro::Task<> DownloadResubmitCoordinator::rebuildRequestAndResubmit(QString id) {
    const DownloadItemPtr current = m_hooks.item(id);
    UrlProvider *provider = m_urlProvider ? m_urlProvider() : nullptr;
    if (!current || !provider) co_return;
    const LifeWatch alive = m_life.watch();
    std::optional<QString> url;
    try {
        url = co_await provider->forEnqueue(current->mediaId, current->quality);
    } catch (...) {
    }
    if (!alive) co_return;
    // The exception was swallowed above, so an empty URL is the only sign that the provider
    // failed.
    if (!url) {
        sourceFailed(id);
        co_return;
    }
    try {
        // The request is built from the item as it is now, so a priority or Wi-Fi choice changed
        // during the await is respected. If the item was deleted, no request is stored for it.
        const DownloadItemPtr now = m_hooks.item(id);
        if (!now) co_return;
        remember(id, EngineDownloadRequest{.taskId = id,
                                           .url = *url,
                                           .filename = filenameOf(m_hooks, id, *url),
                                           .metaData = submittedMetaData(*now),
                                           .groupId = std::nullopt,
                                           .requiresWiFi = now->requiresWiFi,
                                           .priority = now->priority});
        co_await resubmit(id);
    } catch (...) {
        // The failure may surface after the await inside `resubmit`, when this object could be
        // gone, hence the test before the members are used.
        if (alive) markFailed(id);
    }
}

// Prefers a new URL and size but does not depend on them: with no provider, or when the lookup
// fails, the stored request is resubmitted as it stands.
QCoro::Task<> DownloadResubmitCoordinator::resubmitWithFreshSource(QString id) {
    const DownloadItemPtr current = m_hooks.item(id);
    if (!current) co_return;
    UrlProvider *provider = m_urlProvider ? m_urlProvider() : nullptr;
    if (!provider) {
        co_await resubmit(id);
        co_return;
    }
    std::optional<FreshDownload> fresh;
    const LifeWatch alive = m_life.watch();
    try {
        fresh = co_await provider->freshDownload(current->mediaId, current->quality);
    } catch (...) {
    }
    if (!alive) co_return;
    if (!fresh) {
        co_await resubmit(id);
        co_return;
    }
    const DownloadItemPtr again = m_hooks.item(id);
    if (!again) co_return;
    // The size belongs to the new rendition, so the old expectation is replaced even when the new
    // size is unknown, in which case it becomes 0.
    DownloadItem updated = again->copyWith({.expectedBytes = fresh->sizeBytes.value_or(0)});
    updated.sourceHost = downloadUrlHost(fresh->url);
    m_hooks.put(updated);
    const QString filename = filenameOf(m_hooks, id, fresh->url);
    // Taken from the updated item, so the record written with the task carries the new size and
    // host.
    const QString metaData = submittedMetaData(updated);
    // A stored request keeps its remaining fields, such as its group. Only when there is none are
    // the Wi-Fi rule and priority taken from the item.
    EngineDownloadRequest request =
        m_requests.contains(id)
            ? m_requests[id].copyWith({.url = fresh->url, .filename = filename, .metaData = metaData})
            : EngineDownloadRequest{.taskId = id,
                                    .url = fresh->url,
                                    .filename = filename,
                                    .metaData = metaData,
                                    .groupId = std::nullopt,
                                    .requiresWiFi = updated.requiresWiFi,
                                    .priority = updated.priority};
    remember(id, std::move(request));
    co_await resubmit(id);
}

// Starts one URL refresh per id and returns true when it has begun. False means no refresh was
// started: there is no provider or stored request, or the id has already used its attempt.
bool DownloadResubmitCoordinator::tryRefreshOnAuthError(const QString &id, const DownloadItem &item) {
    UrlProvider *provider = m_urlProvider ? m_urlProvider() : nullptr;
    if (!provider || !m_requests.contains(id) || m_authBudget.contains(id)) return false;
    // Entered before the refresh starts, so a second authorization error on the same id returns
    // false instead of looping through refreshes.
    m_authBudget.insert(id);
    m_hooks.put(item.copyWith({.status = DownloadItemStatus::queued}));
    m_hooks.publish();
    fireAndForget(refreshAfterAuthError(id), QStringLiteral("download url refresh failed: "));
    return true;
}

QCoro::Task<> DownloadResubmitCoordinator::refreshAfterAuthError(QString id) {
    const LifeWatch alive = m_life.watch();
    const DownloadItemPtr current = m_hooks.item(id);
    UrlProvider *provider = m_urlProvider ? m_urlProvider() : nullptr;
    if (!current || !provider) co_return;
    std::optional<QString> url;
    try {
        url = co_await provider->onAuthError(current->mediaId, current->quality);
    } catch (...) {
    }
    if (!alive) co_return;
    if (!url) {
        sourceFailed(id);
        co_return;
    }
    try {
        const DownloadItemPtr now = m_hooks.item(id);
        const auto old = request(id);
        // Either may have gone during the await. Without the old request there is nothing to put
        // the new URL into, and the item is left as it is.
        if (!now || !old) co_return;
        // The item's priority, with the metadata that keeps it, comes in
        // with the resubmission.
        remember(id, old->copyWith({.url = *url}));
        co_await resubmit(id);
    } catch (...) {
        if (alive) markFailed(id);
    }
}

// The number of retries already made selects the wait: 0 gives 30 seconds, 4 gives an hour, and 5
// gives nothing, which ends the automatic retries. The upper bound must follow the length of the
// table.
std::optional<std::chrono::seconds> DownloadBackoffPolicy::delayFor(int retryCount) {
    static constexpr int kDelays[] = {30, 120, 600, 1800, 3600};
    if (retryCount < 0 || retryCount > 4) return std::nullopt;
    return std::chrono::seconds(kDelays[retryCount]);
}

// The timer callbacks capture `this`, so none may be left to fire after destruction.
DownloadRetryScheduler::~DownloadRetryScheduler() {
    for (auto &timer : m_timers) timer.cancel();
}

// Stores the raised count and the due time on the item, then starts the timer. An item with count
// 1 waits 120 seconds, is due 120,000,000 microseconds from now and is stored with count 2. Once
// the delays are used up, the item is only published as it stands.
void DownloadRetryScheduler::schedule(const QString &id, const DownloadItem &item) {
    const auto delay = DownloadBackoffPolicy::delayFor(item.retryCount);
    if (!delay) {
        m_hooks.publish();
        return;
    }
    const std::int64_t now = epochMicrosOf(m_clock.now()).time_since_epoch().count();
    const std::int64_t due = now + std::chrono::duration_cast<std::chrono::microseconds>(*delay).count();
    m_hooks.put(item.copyWith({.retryCount = item.retryCount + 1, .nextRetryAt = DownloadTime::localFromEpochMicros(due)}));
    m_hooks.publish();
    // Cancels a timer still pending for the id, so that an item never has two retries on the way.
    if (auto old = m_timers.take(id); old.isActive()) old.cancel();
    m_timers.insert(id, m_scheduler.singleShot(std::chrono::duration_cast<Millis>(*delay), [this, id] {
        // Removed before `fire`, so that an entry made for the same id while it runs is not the
        // one deleted.
        m_timers.remove(id);
        fire(id);
    }));
}

void DownloadRetryScheduler::fire(const QString &id) {
    const DownloadItemPtr current = m_hooks.item(id);
    if (!current) return;
    // Clears the due time but keeps the retry count, so another failure gets the next longer
    // delay.
    m_hooks.put(current->copyWith({.clearNextRetryAt = true}));
    m_hooks.publish();
    if (m_resubmits.hasRequest(id)) {
        fireAndForget(m_resubmits.resubmit(id), QStringLiteral("download retry failed: "));
    } else {
        fireAndForget(m_resubmits.rebuildRequestAndResubmit(id), QStringLiteral("download retry failed: "));
    }
}

// Fires the waiting retries at once, earliest due first, with the id breaking ties. The ids are
// gathered beforehand because the second loop removes entries from the map it would otherwise be
// walking.
void DownloadRetryScheduler::retryWaitingNow() {
    QList<std::pair<std::int64_t, QString>> due;
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) {
        const DownloadItemPtr current = m_hooks.item(it.key());
        // An item that is gone or has no due time sorts first, as 0.
        const std::int64_t at = current && current->nextRetryAt ? current->nextRetryAt->toEpochMicros() : 0;
        due.append({at, it.key()});
    }
    std::sort(due.begin(), due.end());
    for (const auto &[at, id] : due) {
        TimerHandle timer = m_timers.take(id);
        // A retry fired earlier in this loop may have led to another id's timer being cancelled or
        // removed, so each is checked again.
        if (!timer.isActive()) continue;
        timer.cancel();
        fire(id);
    }
}

// Drops the pending retry and starts the delays over from the first one. It does not publish; that
// is left to the caller.
void DownloadRetryScheduler::reset(const QString &id) {
    if (auto old = m_timers.take(id); old.isActive()) old.cancel();
    if (const auto current = m_hooks.item(id)) {
        m_hooks.put(current->copyWith({.retryCount = 0, .clearNextRetryAt = true}));
    }
}

} // namespace vel
