/*
 * Picks out the store's records that carry nothing but a file name, then looks each up in turn and
 * writes the findings back through the store.
 */
#include "core/downloads/found_downloads.h"

#include "core/utils/logging.h"

#include <QPointer>

namespace vel {

bool knowsOnlyItsFile(const DownloadItem &item) {
    return !item.mediaId.isEmpty() && item.title == item.mediaId && item.subtitle.isEmpty() && !item.artUrl;
}

QCoro::Task<int> describeFoundDownloads(DownloadStore &store, FoundDownloadLookup lookup) {
    // Copies are taken first, because the store's records may change while a lookup is awaited.
    QList<DownloadItem> found;
    for (const DownloadItemPtr &item : store.items())
        if (item && knowsOnlyItsFile(*item)) found.append(*item);
    const QPointer<DownloadStore> alive(&store);
    int described = 0;
    for (const DownloadItem &item : std::as_const(found)) {
        std::optional<MediaItem> known;
        try {
            known = co_await lookup(item);
        } catch (...) {
            // Offline with nothing cached: the file's name is all there is.
            known.reset();
        }
        if (!alive) co_return described;
        // An answer for a different id is dropped, so no record gets another item's title.
        if (!known || known->id() != item.mediaId) continue;
        if (store.describe(item.id, *known)) ++described;
    }
    co_return described;
}

} // namespace vel
