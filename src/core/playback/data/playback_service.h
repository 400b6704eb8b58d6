#pragma once
// What playback, downloads and detail pages need of the service's playback
// endpoints, and the one instance start-up installs. Without an installed
// service, playback plays items' own sources and reports nothing.

#include "core/playback/data/playback_manifest.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace vel {

// The account already plays as many streams as it may.
class PlaybackStreamLimitExceeded : public std::exception {
public:
    const char *what() const noexcept override;
};

// The viewing profile may not play this item.
class PlaybackAgeRestricted : public std::exception {
public:
    const char *what() const noexcept override;
};

// Manifests by item id, in the order of the service's answer.
class PlaybackManifestBatch {
public:
    using Entry = std::pair<QString, PlaybackManifestPtr>;

    // A repeated id keeps its first place and takes the new manifest.
    void insert(const QString &itemId, PlaybackManifestPtr manifest);
    // Null when the id is not in the batch.
    PlaybackManifestPtr value(const QString &itemId) const;
    const QList<Entry> &entries() const { return m_entries; }
    QStringList ids() const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }

private:
    QList<Entry> m_entries;
};

class PlaybackService {
public:
    virtual ~PlaybackService() = default;

    // The item's manifest; null when the service has none or could not be
    // reached. `fresh` skips the cache but still joins a fetch in flight.
    // Throws PlaybackStreamLimitExceeded / PlaybackAgeRestricted on those
    // refusals, and JsonError when the answer is malformed.
    virtual QCoro::Task<PlaybackManifestPtr> manifest(QString itemId, bool fresh = false) = 0;
    // Manifests of several items in one request; empty on failure. Throws
    // PlaybackStreamLimitExceeded on that refusal.
    virtual QCoro::Task<PlaybackManifestBatch> batch(QStringList itemIds) = 0;
    // Reports; failures are swallowed, so callers need not await them.
    virtual QCoro::Task<> postProgress(QString itemId, Micros position, Micros duration) = 0;
    virtual QCoro::Task<> postView(QString itemId) = 0;
    // A one-off address for an outside player; nothing on failure. Throws
    // on the two refusals. The address is signed: never log it.
    virtual QCoro::Task<std::optional<QUrl>> externalPlaybackUrl(QString itemId) = 0;
    // How long a manifest fetch of the item must still wait after a failure.
    virtual Micros throttleRemaining(const QString &itemId) const = 0;
    // Forgets cached manifests, failure times and shared fetches (sign-in,
    // sign-out, profile switch): the next fetch asks the service again.
    virtual void invalidateManifests() = 0;
};

// The installed service, or null before initAppPlaybackRepository().
PlaybackService *installedPlaybackService();

// Installs the service over appApiClient() once; later calls do nothing.
// Every change of identity invalidates its manifests. The
// authentication data source must call invalidateManifests() on every
// sign-in, sign-out, refresh or account change.
void initAppPlaybackRepository();

// Called when the service refuses playback with a 403: the profile maturity
// cache installs its forced revalidation here. Read at each refusal.
void setPlaybackForbiddenHook(std::function<void()> hook);

} // namespace vel
