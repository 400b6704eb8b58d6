#pragma once
// From a catalog item to something the engine can fetch, and keeping failed
// transfers moving: fresh addresses, resubmission and timed retries.

#include "core/downloads/download_engine.h"
#include "core/downloads/download_item.h"
#include "core/models/media_item.h"
#include "core/settings/settings_enums.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vel {

class PlaybackService;

struct SubtitleTrack {
    QString url;
    QString format;
    QString language;
    bool operator==(const SubtitleTrack &) const = default;
};

struct ResolvedDownloadSource {
    std::optional<QString> url;
    std::int64_t sizeBytes = 0;
    QString quality;
    bool isFallback = false;
    QList<SubtitleTrack> subtitles;
    bool operator==(const ResolvedDownloadSource &) const = default;
};

QCoro::Task<ResolvedDownloadSource> resolveDownloadSource(MediaItem item, StreamQuality quality,
                                                          PlaybackService *service);

struct DownloadItemOptions {
    std::optional<QString> seriesId;
    std::optional<int> seasonNumber;
    std::optional<int> episodeNumber;
    std::optional<QString> albumId;
    std::int64_t expectedBytes = 0;
    QString quality;
};
DownloadItem mediaItemToDownloadItem(const MediaItem &item, const DownloadItemOptions &options = {});

QString coarseQualityBucket(const QString &label, bool isAudio = false);
std::optional<QString> downloadUrlFor(const MediaItem &item);

struct FreshDownload {
    std::optional<std::int64_t> sizeBytes;
    QString url;
};

struct UrlProvider {
    std::function<QCoro::Task<QString>(QString mediaId, QString quality)> forEnqueue;
    std::function<QCoro::Task<QString>(QString mediaId, QString quality)> onAuthError;
    std::function<QCoro::Task<FreshDownload>(QString mediaId, QString quality)> freshDownload;
};

class ApiClient;

// A provider over `api` (the refresh endpoint), the playback service `service`
// returns (null: none installed) and the download-quality setting.
UrlProvider makeDownloadUrlProvider(ApiClient &api, std::function<PlaybackService *()> service,
                                    std::function<StreamQuality()> quality);
// Built on first read over the shared API client and the installed playback
// service, and kept for the process.
UrlProvider &appDownloadUrlProvider();

// How the store's helpers reach its items: read one, store one, publish.
struct DownloadStoreHooks {
    std::function<DownloadItemPtr(const QString &id)> item;
    std::function<void(DownloadItem item)> put;
    std::function<void()> publish;
    // The task file name of an id for a URL (downloadFilename, made unique
    // among the store's tasks).
    std::function<QString(const QString &id, const QString &url)> filename;
};

class DownloadResubmitCoordinator {
public:
    DownloadResubmitCoordinator(DownloadEngine &engine, DownloadStoreHooks hooks,
                                std::function<UrlProvider *()> urlProvider)
        : m_engine(engine), m_hooks(std::move(hooks)), m_urlProvider(std::move(urlProvider)) {}

    void remember(const QString &id, EngineDownloadRequest request) { m_requests.insert(id, std::move(request)); }
    bool hasRequest(const QString &id) const { return m_requests.contains(id); }
    void forgetRequest(const QString &id) { m_requests.remove(id); }
    std::optional<EngineDownloadRequest> request(const QString &id) const;
    void resetAuthBudget(const QString &id) { m_authBudget.remove(id); }

    QCoro::Task<> resubmit(QString id);
    QCoro::Task<> rebuildRequestAndResubmit(QString id);
    QCoro::Task<> resubmitWithFreshSource(QString id);
    bool tryRefreshOnAuthError(const QString &id, const DownloadItem &item);

    // Called instead of marking the item failed when no fresh address could
    // be had for a rebuild or an address refresh (the service unreachable,
    // no rendition): the store fails the item and keeps its timed retries
    // going. Unset: the item is only marked failed.
    void setOnSourceFailure(std::function<void(const QString &id)> handler) { m_onSourceFailure = std::move(handler); }

private:
    QCoro::Task<> refreshAfterAuthError(QString id);
    void markFailed(const QString &id);
    void sourceFailed(const QString &id);

    DownloadEngine &m_engine;
    DownloadStoreHooks m_hooks;
    std::function<UrlProvider *()> m_urlProvider;
    QHash<QString, EngineDownloadRequest> m_requests;
    QSet<QString> m_authBudget;
    std::function<void(const QString &id)> m_onSourceFailure;
    LifeToken m_life;
};

struct DownloadBackoffPolicy {
    // 30 s, 2 min, 10 min, 30 min, 1 h for retry counts 0..4; none after.
    static std::optional<std::chrono::seconds> delayFor(int retryCount);
};

class DownloadRetryScheduler {
public:
    DownloadRetryScheduler(DownloadStoreHooks hooks, DownloadResubmitCoordinator &resubmits, const Clock &clock,
                           Scheduler &scheduler)
        : m_hooks(std::move(hooks)), m_resubmits(resubmits), m_clock(clock), m_scheduler(scheduler) {}
    ~DownloadRetryScheduler();

    void schedule(const QString &id, const DownloadItem &item);
    void reset(const QString &id);
    // Runs every pending retry now, earliest first (the network is back).
    void retryWaitingNow();

private:
    void fire(const QString &id);

    DownloadStoreHooks m_hooks;
    DownloadResubmitCoordinator &m_resubmits;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    QHash<QString, TimerHandle> m_timers;
};

} // namespace vel
