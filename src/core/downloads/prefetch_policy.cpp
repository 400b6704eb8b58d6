/*
 * Chooses the next episodes to download by walking forward from the current one and skipping those
 * already recorded.
 */
#include "core/downloads/prefetch_policy.h"

#include <QSet>

namespace vel {

QStringList LocalHeuristicPolicy::pick(const PrefetchContext &context) {
    if (!context.onWifi || context.wantedCount <= 0 || context.freeBytes <= 0) return {};
    const qsizetype at = context.episodeIdsInOrder.indexOf(context.current.id);
    if (at < 0 || at + 1 >= context.episodeIdsInOrder.size()) return {};
    QSet<QString> recorded;
    for (const auto &d : context.seriesDownloads) recorded.insert(d.id);
    QStringList out;
    // With order a, b, c, d, current a, b recorded and a wanted count of 2, this passes over b and
    // returns c and d.
    for (qsizetype i = at + 1; i < context.episodeIdsInOrder.size() && out.size() < context.wantedCount; ++i) {
        if (!recorded.contains(context.episodeIdsInOrder[i])) out.append(context.episodeIdsInOrder[i]);
    }
    return out;
}

QCoro::Task<QStringList> LocalHeuristicPolicy::episodesToPrefetch(PrefetchContext context) {
    QStringList out = pick(context);
    co_return out;
}

} // namespace vel
