#pragma once
// The rule that picks episodes to fetch ahead of playback, over the download
// store's records.

#include "core/models/media_item.h"
#include "core/playback/data/playback_manifest.h"
#include "core/downloads/download_store.h"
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
