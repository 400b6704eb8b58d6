/*
 * Queues downloads of upcoming episodes once one has finished. maybePrefetchAfter() wraps run()
 * and swallows its exceptions. run() gathers the series' downloads, the episode order, the network
 * state and the free room, lets the policy choose the ids, then resolves a source for each id and
 * enqueues it.
 */
#include "core/playback/coordinators/prefetch_runner.h"

#include "core/playback/coordinators/series_navigation.h"

namespace vel {

// With a cap of 100 bytes, finished downloads of 30 and 50 and a third still loading, 20 remain,
// because unfinished records are not counted. The result is negative when finished downloads
// exceed the cap.
std::int64_t PrefetchRunner::freeStorage(std::int64_t capBytes, const QList<DownloadItem> &downloads) {
    if (capBytes <= 0) return kUncappedBytes;
    std::int64_t used = 0;
    for (const auto &d : downloads) {
        if (d.status == DownloadItemStatus::done) used += d.totalBytes;
    }
    return capBytes - used;
}

QCoro::Task<> PrefetchRunner::maybePrefetchAfter(QString episodeId) {
    const LifeWatch alive = m_life.watch();
    try {
        co_await run(episodeId);
        if (!alive) co_return;
    } catch (...) {
        // Fetching ahead is a courtesy; a failure must not reach the user.
    }
}

QCoro::Task<> PrefetchRunner::run(QString episodeId) {
    const LifeWatch alive = m_life.watch();
    const std::int64_t wanted = m_hooks.prefetchCount ? m_hooks.prefetchCount() : 0;
    if (wanted <= 0) co_return;
    const auto location = locateEpisode(episodeId);
    if (!location) co_return;
    DownloadStore *store = m_hooks.downloadStore ? m_hooks.downloadStore() : nullptr;
    PrefetchPolicy *policy = m_hooks.policy ? m_hooks.policy() : nullptr;
    // A missing store, policy or resolver ends the run without an error, as do a count of zero and
    // an unknown episode.
    if (!store || !policy || !m_hooks.resolveSource) co_return;

    const QString seriesId = location->series.seriesId();
    QList<DownloadItem> all;
    for (const auto &d : store->items()) all.append(*d);
    QList<DownloadItem> kept;
    for (const auto &d : all) {
        // The finished episode is kept by id as well, in case its record carries a different
        // series id.
        if (d.seriesId == seriesId || d.id == episodeId) kept.append(d);
    }
    // A streamed episode has no download record, so the policy then gets one with just the two
    // ids.
    DownloadItem anchor{.id = episodeId, .seriesId = seriesId};
    for (const auto &d : kept) {
        if (d.id == episodeId) anchor = d;
    }
    // The wanted count is limited before it is narrowed to int: 5,000,000 becomes 1,048,576. Free
    // room is taken from all downloads, not just this series, since they share the cap. A missing
    // onWifi hook counts as not being on Wi-Fi.
    PrefetchContext context{.current = anchor,
                            .seriesDownloads = kept,
                            .episodeIdsInOrder = seriesEpisodeIdsInOrder(location->series),
                            .onWifi = m_hooks.onWifi && m_hooks.onWifi(),
                            .wantedCount = static_cast<int>(std::min<std::int64_t>(wanted, 1 << 20)),
                            .freeBytes = freeStorage(m_hooks.storageCapBytes ? m_hooks.storageCapBytes() : 0, all)};
    const QStringList ids = co_await policy->episodesToPrefetch(context);
    // The policy call may suspend, and the hooks below belong to the runner, so they must not be
    // read once it is gone.
    if (!alive) co_return;
    const StreamQuality quality = m_hooks.downloadQuality ? m_hooks.downloadQuality() : StreamQuality::hd;
    for (const auto &id : ids) {
        const auto at = locateEpisode(id);
        if (!at) continue;
        const Episode episode = at->episode();
        const MediaItem item = episodeMediaItem(at->series, episode);
        const ResolvedDownloadSource resolved = co_await m_hooks.resolveSource(item, quality);
        if (!alive) co_return;
        // An episode without a usable address is skipped and the rest go on, whereas an exception
        // ends the whole run.
        if (!resolved.url || resolved.url->isEmpty()) continue;
        DownloadItem request = mediaItemToDownloadItem(item, {.seriesId = at->series.seriesId(),
                                                              .seasonNumber = episode.seasonNumber(),
                                                              .episodeNumber = episode.episodeNumber(),
                                                              .albumId = std::nullopt,
                                                              .expectedBytes = resolved.sizeBytes,
                                                              .quality = QString()});
        const QList<SubtitleTrack> subtitles = resolved.subtitles;
        const QString url = *resolved.url;
        // Awaited inside the loop, so episodes are enqueued one after another in the order the
        // policy gave.
        co_await store->enqueue(request, true, subtitles, url);
    }
}

} // namespace vel
