#pragma once
// The client of the service's playback endpoints. Manifests that stay valid
// for more than five minutes are kept in memory, concurrent fetches of one
// manifest share a request, and an item whose fetch just failed is asked for
// again only 5 s after the failure. A generation number, raised by every
// invalidation, keeps answers that were requested before a sign-in or profile
// switch out of the cache and the failure times.

#include "core/playback/data/playback_service.h"
#include "core/utils/shared_future.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>

namespace vel {

class ApiClient;
class ApiException;

class RemotePlaybackService final : public QObject, public PlaybackService {
    Q_OBJECT
public:
    // A manifest is cached only while it stays valid for longer than this.
    static constexpr std::chrono::seconds kCacheMargin{300};
    // How long a failed manifest fetch holds back the next one of that item.
    static constexpr std::chrono::seconds kFailureThrottle{5};

    RemotePlaybackService(ApiClient &client, std::function<void()> onForbidden, Clock &clock = systemClock(),
                          Scheduler &scheduler = systemScheduler(), QObject *parent = nullptr);
    ~RemotePlaybackService() override;

    QCoro::Task<PlaybackManifestPtr> manifest(QString itemId, bool fresh = false) override;
    QCoro::Task<PlaybackManifestBatch> batch(QStringList itemIds) override;
    QCoro::Task<> postProgress(QString itemId, Micros position, Micros duration) override;
    QCoro::Task<> postView(QString itemId) override;
    QCoro::Task<std::optional<QUrl>> externalPlaybackUrl(QString itemId) override;
    Micros throttleRemaining(const QString &itemId) const override;
    void invalidateManifests() override;

    // Has an expiry and is valid for more than kCacheMargin from now.
    bool isCacheable(const PlaybackManifest &manifest) const;
    int generation() const { return m_generation; }
    bool isCached(const QString &itemId) const { return m_cache.contains(itemId); }

private:
    struct InFlight {
        std::uint64_t serial = 0;
        SharedFuture<PlaybackManifestPtr> result;
    };

    QCoro::Task<PlaybackManifestPtr> trackedFetch(QString itemId, std::uint64_t serial);
    QCoro::Task<PlaybackManifestPtr> fetch(QString itemId);
    void recordFailure(const QString &itemId, int generation);
    void forbidden();

    ApiClient *m_client;
    std::function<void()> m_onForbidden;
    Clock *m_clock;
    Scheduler *m_scheduler;
    QHash<QString, InFlight> m_inFlight;
    QHash<QString, PlaybackManifestPtr> m_cache;
    QHash<QString, Micros> m_failedAt; // monotonic time of the last failed fetch
    // Throttle waits still running. The service's end releases them: their
    // timers would otherwise hold the waiting callers past the service.
    struct ThrottleWait {
        SharedFuture<void> done;
        TimerHandle timer;
    };
    QList<ThrottleWait> m_throttleWaits;
    int m_generation = 0;
    std::uint64_t m_nextSerial = 0;
};

} // namespace vel
