#pragma once
// What happens when an item ends: the next episode plays without being
// queued, the player stays on the finished episode, or the queue moves on;
// and the housekeeping after every finished item.

#include "core/models/media_item.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vel {

class DownloadStore;
class SettingsService;

enum class CompletionAdvance { queue, halt, episode };

struct CompletionDecision {
    CompletionAdvance advance = CompletionAdvance::queue;
    // The item to play, for `episode` only.
    std::optional<MediaItem> item;
};

class EpisodeAdvanceCoordinator {
public:
    struct Hooks {
        std::function<std::optional<MediaItem>()> currentItem;
        // The controller's play with no start position, not as a trailer.
        std::function<QCoro::Task<>(MediaItem item)> play;
        // The setting "settings.autoplay_next".
        std::function<bool()> autoplayNext;
    };

    explicit EpisodeAdvanceCoordinator(Hooks hooks) : m_hooks(std::move(hooks)) {}

    std::optional<MediaItem> nextEpisodeItem() const;
    std::optional<MediaItem> previousEpisodeItem() const;
    QCoro::Task<std::optional<MediaItem>> playNextEpisode();
    QCoro::Task<std::optional<MediaItem>> playPreviousEpisode();
    CompletionDecision decideCompletionAdvance() const;

private:
    std::optional<MediaItem> adjacent(bool next) const;
    QCoro::Task<std::optional<MediaItem>> playAdjacent(bool next);

    Hooks m_hooks;
};

class PlaybackCompletionSweeper {
public:
    struct Hooks {
        // The prefetch runner's start after a finished episode (not awaited).
        std::function<void(const QString &itemId)> prefetchAfter;
        // Null while no download store exists.
        std::function<DownloadStore *()> downloadStore;
        // The automatic-deletion setting; the app's settings when unset.
        std::function<SettingsService *()> settings;
    };

    PlaybackCompletionSweeper(Hooks hooks, const Clock &clock = systemClock())
        : m_hooks(std::move(hooks)), m_clock(clock) {}

    void onCompleted(const QString &itemId);

private:
    QCoro::Task<> sweep(DownloadStore *store);

    Hooks m_hooks;
    const Clock &m_clock;
};

} // namespace vel
