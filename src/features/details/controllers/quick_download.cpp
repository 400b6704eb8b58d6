/*
 * Turns one item into download requests: an album or a show is first expanded into its members,
 * anything else goes to the store as it is. The optional list carries that decision from loading
 * to queueing: unset means a single download, empty means nothing to queue, filled means a batch.
 * Loading may suspend, so the store is checked again before it is used.
 */
#include "features/details/controllers/quick_download.h"

#include "core/data/detail_bundles.h"
#include "core/downloads/download_actions.h"
#include "core/downloads/download_source.h"
#include "core/settings/settings_service.h"
#include "features/auth/auth_controller.h"
#include "features/details/data/detail_repository.h"

#include <QPointer>

namespace vel {

QCoro::Task<int> quickDownload(DownloadStore &store, MediaItem item, std::function<void()> onVisible,
                               PlaybackService *service, SettingsService &settings, QuickDownloadDeps deps) {
    DetailRepository &repository = deps.repository ? *deps.repository : detailRepository();
    std::optional<QList<MediaItem>> members;
    // Every argument handed to a coroutine inside co_await is a named local:
    // GCC 12 can destroy such a temporary twice, which corrupted the heap
    // when the source answered without suspending.
    const QString itemId = item.id();
    // The pointer turns null if the store is destroyed during a load, which the bare reference
    // could not show.
    const QPointer<DownloadStore> alive(&store);
    if (item.kind() == MediaKind::Album) {
        try {
            const AlbumBundle bundle = co_await repository.fetchAlbumBundle(itemId);
            members = bundle.tracklist();
        } catch (...) {
            // An empty list, not an unset one, so a failed album load ends with 0 instead of
            // queueing the album itself as a single item.
            members = QList<MediaItem>{};
        }
    } else if (item.kind() == MediaKind::Podcast && !item.isPodcastEpisode()) {
        try {
            const PodcastBundle bundle = co_await repository.fetchPodcastBundle(itemId);
            // A bundle with another title or without episodes leaves the list unset, and the item
            // is then downloaded singly, as after a failed load.
            if (bundle.podcast().title() == item.title() && !bundle.episodes().isEmpty()) members = bundle.episodes();
        } catch (...) {
            members.reset();
        }
    }
    if (!alive) co_return 0;
    const StreamQuality quality = settings.downloadQuality();
    if (!members) {
        const DownloadPlacement placement;
        const bool queued =
            co_await resolveAndEnqueueDownload(store, item, quality, service, settings, placement, std::move(onVisible));
        co_return queued ? 1 : 0;
    }
    const bool signedIn = deps.signedIn ? deps.signedIn() : demoAuthController().session().has_value();
    if (!signedIn || members->isEmpty()) co_return 0;
    const bool album = item.kind() == MediaKind::Album;
    const QString ownerId = item.id();
    // The captures are copies, so the builder does not depend on this frame's locals.
    DownloadItemBuilder build = [album, ownerId](const MediaItem &member, std::int64_t bytes) {
        DownloadItemOptions options;
        if (album) options.albumId = ownerId;
        else options.seriesId = ownerId;
        options.expectedBytes = bytes;
        return mediaItemToDownloadItem(member, options);
    };
    const QList<MediaItem> batch = *members;
    const std::optional<QString> groupId = album ? std::optional(ownerId) : std::nullopt;
    const int count = co_await resolveAndEnqueueBatch(store, batch, groupId, build, quality, service, settings,
                                                      std::move(onVisible));
    co_return count;
}

} // namespace vel
