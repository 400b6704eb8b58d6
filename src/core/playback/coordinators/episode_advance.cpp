/*
 * Finds the neighbour of the current episode, decides what follows a finished item, and does the
 * download housekeeping afterwards. EpisodeAdvanceCoordinator works out the location anew on each
 * call and keeps no position of its own. PlaybackCompletionSweeper starts the prefetch, marks a
 * finished download as watched and then launches the deletion sweep without waiting for it.
 */
#include "core/playback/coordinators/episode_advance.h"

#include "core/playback/coordinators/download_store_seam.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"

#include <QDebug>

namespace vel {

// Gives nothing when there is no current item, when it is not a series item, when its id cannot be
// located, or when no episode lies in that direction.
std::optional<MediaItem> EpisodeAdvanceCoordinator::adjacent(bool next) const {
    const auto current = m_hooks.currentItem();
    if (!current || current->kind() != MediaKind::Series) return std::nullopt;
    const auto here = locateEpisode(current->id());
    if (!here) return std::nullopt;
    const auto there = next ? nextEpisodeLocation(*here) : previousEpisodeLocation(*here);
    if (!there) return std::nullopt;
    return episodeMediaItem(there->series, there->episode());
}

std::optional<MediaItem> EpisodeAdvanceCoordinator::nextEpisodeItem() const { return adjacent(true); }
std::optional<MediaItem> EpisodeAdvanceCoordinator::previousEpisodeItem() const { return adjacent(false); }

QCoro::Task<std::optional<MediaItem>> EpisodeAdvanceCoordinator::playAdjacent(bool next) {
    std::optional<MediaItem> item = adjacent(next);
    if (item) {
        MediaItem toPlay = *item;
        co_await m_hooks.play(toPlay);
    }
    // Returns the item that was played, or nothing if there was no neighbour and play was not
    // called.
    co_return item;
}

QCoro::Task<std::optional<MediaItem>> EpisodeAdvanceCoordinator::playNextEpisode() { return playAdjacent(true); }
QCoro::Task<std::optional<MediaItem>> EpisodeAdvanceCoordinator::playPreviousEpisode() { return playAdjacent(false); }

// Only decides; starting the item is left to the caller. With autoplay off an episode gives halt,
// even if another follows. With autoplay on, the last episode falls through to queue, as does a
// film.
CompletionDecision EpisodeAdvanceCoordinator::decideCompletionAdvance() const {
    const auto current = m_hooks.currentItem();
    if (current && current->kind() == MediaKind::Series) {
        if (!m_hooks.autoplayNext()) return {CompletionAdvance::halt, std::nullopt};
        if (auto next = nextEpisodeItem()) return {CompletionAdvance::episode, next};
    }
    return {CompletionAdvance::queue, std::nullopt};
}

void PlaybackCompletionSweeper::onCompleted(const QString &itemId) {
    try {
        // Runs before the store is looked up, so prefetching is asked for even when the finished
        // item was streamed or no store exists.
        if (m_hooks.prefetchAfter) m_hooks.prefetchAfter(itemId);
        DownloadStore *store = m_hooks.downloadStore ? m_hooks.downloadStore() : nullptr;
        if (!store) return;
        bool finished = false;
        for (const auto &record : store->items()) {
            if (record->id == itemId && record->status == DownloadItemStatus::done) finished = true;
        }
        // Without a completed download of this item there is nothing to mark, and the sweep is
        // skipped too.
        if (!finished) return;
        // The mark comes before the sweep, which would otherwise start without this item having
        // been marked as watched.
        store->markWatched(itemId,
                           DownloadTime::localFromEpochMicros(epochMicrosOf(m_clock.now()).time_since_epoch().count()));
        fireAndForget(sweep(store), QStringLiteral("auto-delete sweep after playback-complete failed: "));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("playback-complete housekeeping failed: ") +
                                    describeException(std::current_exception());
    }
}

QCoro::Task<> PlaybackCompletionSweeper::sweep(DownloadStore *store) {
    SettingsService *settings = m_hooks.settings ? m_hooks.settings() : &demoSettings();
    co_await runAutoDeleteSweep(*store, *settings, epochMicrosOf(m_clock.now()).time_since_epoch().count());
}

} // namespace vel
