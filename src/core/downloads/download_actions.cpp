#include "core/downloads/download_actions.h"

#include "core/downloads/download_source.h"
#include "core/settings/settings_service.h"

namespace vel {

QCoro::Task<bool> resolveAndEnqueueDownload(DownloadStore &store, MediaItem item, StreamQuality quality,
                                            PlaybackService *service, SettingsService &settings,
                                            DownloadPlacement placement, std::function<void()> onVisible) {
    const DownloadItemOptions placed{.seriesId = placement.seriesId,
                                     .seasonNumber = placement.seasonNumber,
                                     .episodeNumber = placement.episodeNumber};
    (void)store.markResolving(mediaItemToDownloadItem(item, placed));
    if (onVisible) onVisible();
    const ResolvedDownloadSource source = co_await resolveDownloadSource(item, quality, service);
    DownloadItemOptions options = placed;
    options.expectedBytes = source.sizeBytes;
    options.quality = source.quality;
    const DownloadItem built = mediaItemToDownloadItem(item, options);
    co_await store.enqueue(built, settings.wifiOnlyDownloads(), source.subtitles, source.url.value_or(QString()));
    co_return source.url.has_value() && !source.url->trimmed().isEmpty();
}

QCoro::Task<int> resolveAndEnqueueBatch(DownloadStore &store, QList<MediaItem> items, std::optional<QString> groupId,
                                        DownloadItemBuilder build, StreamQuality quality, PlaybackService *service,
                                        SettingsService &settings, std::function<void()> onVisible) {
    QSet<QString> marked;
    for (const auto &item : items) {
        if (store.markResolving(build(item, 0))) marked.insert(item.id());
    }
    if (onVisible) onVisible();
    QList<DownloadItem> ready;
    QHash<QString, QString> urls;
    QHash<QString, QList<SubtitleTrack>> subtitles;
    for (const auto &item : items) {
        const ResolvedDownloadSource source = co_await resolveDownloadSource(item, quality, service);
        const bool hasUrl = source.url && !source.url->trimmed().isEmpty();
        if (!hasUrl) {
            if (marked.contains(item.id()) && store.isResolving(item.id())) store.clearResolving(item.id());
            continue;
        }
        DownloadItem built = build(item, source.sizeBytes);
        if (built.quality.isEmpty()) built.quality = source.quality;
        urls.insert(built.id, *source.url);
        subtitles.insert(built.id, source.subtitles);
        ready.append(built);
    }
    if (ready.isEmpty()) co_return 0;
    co_await store.enqueueBatch(ready, groupId, settings.wifiOnlyDownloads(), subtitles, urls);
    co_return int(ready.size());
}

} // namespace vel
