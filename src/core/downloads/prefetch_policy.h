#pragma once
// Which episodes of a series to download ahead once one has finished playing:
// a rule over the context it is given, with no input or output of its own.

#include "core/downloads/download_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <cstdint>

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
