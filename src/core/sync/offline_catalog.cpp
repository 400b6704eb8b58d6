/*
 * Builds the list of items that can be shown offline by walking the detail cache in its own order.
 * Both public functions go through collect(), which filters by scope, takes the main item out of
 * each value and drops repeated ids.
 */
#include "core/sync/offline_catalog.h"

#include "core/cache/app_cache.h"
#include "core/data/detail_bundles.h"

#include <QSet>

namespace vel {

namespace {
// any_cast on a pointer gives null for another type instead of throwing, so unknown values fall
// through to nullopt.
std::optional<MediaItem> mainItem(const std::any &value) {
    if (const auto *v = std::any_cast<TrackBundle>(&value)) return v->song();
    if (const auto *v = std::any_cast<AlbumBundle>(&value)) return v->album();
    if (const auto *v = std::any_cast<SeriesBundle>(&value)) return v->series();
    if (const auto *v = std::any_cast<PodcastBundle>(&value)) return v->podcast();
    if (const auto *v = std::any_cast<ArtistBundle>(&value)) return v->artist();
    if (const auto *v = std::any_cast<MediaItem>(&value)) return *v;
    return std::nullopt;
}

// Null `scope`: every scope's.
QList<MediaItem> collect(AppCache &cache, const QString *scope) {
    QList<MediaItem> out;
    QSet<QString> seen;
    // With scope "u1", the key "u1|7" passes, "u2|7" is skipped and plain "7" passes.
    const QString prefix = scope ? *scope + QLatin1Char('|') : QString();
    for (const auto &[key, entry] : cache.details().entries()) {
        // A key without a scope comes from the sample source, which keeps
        // none and so is anyone's.
        if (scope && !key.startsWith(prefix) && key.contains(QLatin1Char('|'))) continue;
        auto item = mainItem(entry.value);
        if (!item || seen.contains(item->id())) continue;
        seen.insert(item->id());
        out.push_back(std::move(*item));
    }
    return out;
}
} // namespace

QList<MediaItem> cachedOfflineItems(AppCache &cache, const QString &scope) {
    return collect(cache, &scope);
}

QList<MediaItem> cachedOfflineItems(AppCache &cache) {
    return collect(cache, nullptr);
}

} // namespace vel
