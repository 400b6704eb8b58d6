#pragma once
// Downloads the next episodes of a series in the background after one
// finishes, when the user asked for it in the download settings. Best effort:
// any failure ends the run quietly.

#include "core/playback/coordinators/download_store_seam.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include "core/utils/lifetime.h"

namespace vel {

class PrefetchRunner {
public:
    // Without a storage cap the room counts as 2^50 bytes.
    static constexpr std::int64_t kUncappedBytes = std::int64_t(1) << 50;

    struct Hooks {
        // "downloads.prefetch_count".
        std::function<std::int64_t()> prefetchCount;
        // "settings.storage_cap_bytes"; 0 or less: no cap.
        std::function<std::int64_t()> storageCapBytes;
        std::function<StreamQuality()> downloadQuality;
        // On Wi-Fi or Ethernet; before the network type is known, online.
        std::function<bool()> onWifi;
        std::function<DownloadStore *()> downloadStore;
        std::function<PrefetchPolicy *()> policy;
        std::function<QCoro::Task<ResolvedDownloadSource>(MediaItem item, StreamQuality quality)> resolveSource;
    };

    explicit PrefetchRunner(Hooks hooks) : m_hooks(std::move(hooks)) {}

    QCoro::Task<> maybePrefetchAfter(QString episodeId);

    static std::int64_t freeStorage(std::int64_t capBytes, const QList<DownloadItem> &downloads);

private:
    QCoro::Task<> run(QString episodeId);

    Hooks m_hooks;
    LifeToken m_life;
};

} // namespace vel
