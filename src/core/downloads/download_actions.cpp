#include "core/downloads/download_actions.h"

#include "core/downloads/download_source.h"
#include "core/playback/playback_error.h"
#include "core/settings/settings_service.h"
#include "core/utils/logging.h"

#include <QPointer>

namespace vel {
namespace {

// The store refuses to show a record resolving when it stands for the item
// (queued, running, paused, done), and equally when its finished file failed
// the size check. That one is resolved and queued again all the same: the
// new task replaces it and its file.
bool failedItsSizeCheck(const DownloadStore &store, const QString &id) {
    const DownloadItemPtr current = store.item(id);
    return current && current->status == DownloadItemStatus::integrityFailed;
}

} // namespace

QCoro::Task<bool> resolveAndEnqueueDownload(DownloadStore &store, MediaItem item, StreamQuality quality,
                                            PlaybackService *service, SettingsService &settings,
                                            DownloadPlacement placement, std::function<void()> onVisible) {
    const DownloadItemOptions placed{.seriesId = placement.seriesId,
                                     .seasonNumber = placement.seasonNumber,
                                     .episodeNumber = placement.episodeNumber};
    const QString id = item.id();
    // A record that is queued, running, paused or done already stands for
    // this item: resolving it again would replace it. The press is refused,
    // and says so: nothing was queued, nothing is shown flying to the
    // downloads.
    const DownloadItem placeholder = mediaItemToDownloadItem(item, placed);
    if (!store.markResolving(placeholder) && !failedItsSizeCheck(store, placeholder.id)) co_return false;
    if (onVisible) onVisible();
    const QPointer<DownloadStore> alive(&store);
    try {
        const ResolvedDownloadSource source = co_await resolveDownloadSource(item, quality, service);
        if (!alive) co_return false;
        DownloadItemOptions options = placed;
        options.expectedBytes = source.sizeBytes;
        options.quality = source.quality;
        const DownloadItem built = mediaItemToDownloadItem(item, options);
        co_await store.enqueue(built, settings.wifiOnlyDownloads(), source.subtitles,
                               source.url.value_or(QString()));
        co_return source.url.has_value() && !source.url->trimmed().isEmpty();
    } catch (const std::exception &error) {
        qCWarning(lcDownloads).noquote() << "download of" << id << "failed:" << redactUrlQueries(QString::fromUtf8(error.what()));
    } catch (...) {
        qCWarning(lcDownloads).noquote() << "download of" << id << "failed";
    }
    if (!alive) co_return false;
    // The placeholder would otherwise stay "resolving" for good.
    if (store.isResolving(id)) store.clearResolving(id);
    co_return false;
}

QCoro::Task<int> resolveAndEnqueueBatch(DownloadStore &store, QList<MediaItem> items, std::optional<QString> groupId,
                                        DownloadItemBuilder build, StreamQuality quality, PlaybackService *service,
                                        SettingsService &settings, std::function<void()> onVisible) {
    // The items this call resolves; those the store showed resolving are
    // `marked`, and only their placeholders are withdrawn.
    QSet<QString> taken;
    QSet<QString> marked;
    // Items whose record is already queued, running or done are not resolved
    // again; they count as started.
    int alreadyStarted = 0;
    for (const auto &item : items) {
        const DownloadItem placeholder = build(item, 0);
        if (store.markResolving(placeholder)) marked.insert(item.id());
        else if (!failedItsSizeCheck(store, placeholder.id)) {
            ++alreadyStarted;
            continue;
        }
        taken.insert(item.id());
    }
    if (onVisible) onVisible();
    const QPointer<DownloadStore> alive(&store);
    try {
        QList<DownloadItem> ready;
        QHash<QString, QString> urls;
        QHash<QString, QList<SubtitleTrack>> subtitles;
        for (const auto &item : items) {
            if (!taken.contains(item.id())) continue;
            const ResolvedDownloadSource source = co_await resolveDownloadSource(item, quality, service);
            if (!alive) co_return 0;
            const bool hasUrl = source.url && !source.url->trimmed().isEmpty();
            if (!hasUrl) {
                if (store.isResolving(item.id())) store.clearResolving(item.id());
                continue;
            }
            DownloadItem built = build(item, source.sizeBytes);
            if (built.quality.isEmpty()) built.quality = source.quality;
            urls.insert(built.id, *source.url);
            subtitles.insert(built.id, source.subtitles);
            ready.append(built);
        }
        if (ready.isEmpty()) co_return alreadyStarted;
        co_await store.enqueueBatch(ready, groupId, settings.wifiOnlyDownloads(), subtitles, urls);
        co_return int(ready.size()) + alreadyStarted;
    } catch (const std::exception &error) {
        qCWarning(lcDownloads).noquote() << "batch download failed:" << redactUrlQueries(QString::fromUtf8(error.what()));
    } catch (...) {
        qCWarning(lcDownloads).noquote() << "batch download failed";
    }
    if (!alive) co_return 0;
    // Placeholders left "resolving" would never move again; each goes back
    // to the record it replaced, if any.
    for (const QString &id : std::as_const(marked)) {
        if (store.isResolving(id)) store.clearResolving(id);
    }
    co_return 0;
}

} // namespace vel
