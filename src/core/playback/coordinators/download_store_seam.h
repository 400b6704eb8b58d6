#pragma once
// What playback asks of the download store: the records as they stand, the
// watched mark, queuing a transfer, the automatic-deletion sweep, resolving a
// download address, and the rule that picks episodes to fetch ahead. The
// downloads area implements these; until it does, playback is handed none and
// skips the work that needs them.

#include "core/models/media_item.h"
#include "core/playback/data/playback_manifest.h"
#include "core/playback/queue/download_items.h"
#include "core/settings/settings_enums.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace vel {

// A record to queue, with the fields the store keeps beside the playback view.
struct DownloadRequest {
    DownloadItem item;
    std::optional<int> seasonNumber;
    std::optional<int> episodeNumber;
    std::optional<QString> albumId;
    QString quality;
    std::int64_t expectedBytes = 0;
};

class DownloadStore {
public:
    virtual ~DownloadStore() = default;
    // A snapshot of every record.
    virtual QList<DownloadItem> items() const = 0;
    // Sets the watched time of the record with this id; nothing without one.
    virtual void markWatched(const QString &id, const QDateTime &at) = 0;
    // With a blank address the record is marked failed for want of one.
    virtual QCoro::Task<> enqueue(DownloadRequest request, bool wifiOnly, QList<ManifestSubtitle> subtitles,
                                  QString address) = 0;
    // Deletes every download the automatic-deletion setting reports as expired
    // at `now`; failures reach the caller.
    virtual QCoro::Task<> runAutoDeleteSweep(QDateTime now) = 0;
};

struct ResolvedDownloadSource {
    std::optional<QString> address;
    std::int64_t sizeBytes = 0;
    QString qualityBucket;
    bool isFallback = false;
    QList<ManifestSubtitle> subtitles;
};

using ResolveDownloadSource = std::function<QCoro::Task<ResolvedDownloadSource>(MediaItem item, StreamQuality quality)>;

struct PrefetchContext {
    DownloadItem current;
    QList<DownloadItem> seriesDownloads;
    QStringList episodeIdsInOrder;
    bool onWifi = false;
    int wantedCount = 0;
    std::int64_t freeBytes = 0;
};

class PrefetchPolicy {
public:
    virtual ~PrefetchPolicy() = default;
    virtual QCoro::Task<QStringList> episodesToPrefetch(PrefetchContext context) = 0;
};

// Up to the wanted count of the episodes after the current one that have no
// download record yet; none off Wi-Fi, without room or count, or when the
// current episode is unknown or last.
class LocalHeuristicPolicy final : public PrefetchPolicy {
public:
    QCoro::Task<QStringList> episodesToPrefetch(PrefetchContext context) override;
    static QStringList pick(const PrefetchContext &context);
};

} // namespace vel
