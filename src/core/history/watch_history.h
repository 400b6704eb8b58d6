#pragma once
// How far each viewing profile got in each item, kept in preferences (one
// record per profile under "history." + profile id) so it needs no network.
// The store holds nothing itself: every call reads the record again, so any
// number of stores over the same preferences agree.

#include "core/cache/media_item_registry.h"
#include "core/models/home_feed.h"
#include "core/models/media_item.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace vel {

class PreferencesStore;

struct WatchHistoryEntry {
    // For an episode, the episode's id.
    QString mediaId;
    MediaKind kind = MediaKind::Movie;
    std::int64_t positionMs = 0;
    std::int64_t durationMs = 0;
    QDateTime lastWatchedAt;
    bool completed = false;

    // The watched fraction, clamped to 0..1; 0 for a zero duration.
    double pct() const;

    // {"mediaId", "kind", "positionMs", "durationMs", "lastWatchedAt", "completed"};
    // the time as local date-time text without a zone ("2026-01-01T12:00:00.000").
    Json toJson() const;
    // Throws JsonError (Malformed, "malformed watch history entry") when a key is
    // missing or of another type, when "kind" names no kind or the time does not
    // parse.
    static WatchHistoryEntry fromJson(const Json &json);

    bool operator==(const WatchHistoryEntry &) const = default;
};

class WatchHistoryStore {
public:
    static constexpr int kMaxEntries = 100;
    static constexpr std::chrono::seconds kMaxAge{90LL * 24 * 3600};
    static constexpr double kAudioCompletion = 0.95;
    static constexpr double kVideoCompletion = 0.9;

    // The series an episode id belongs to, when it is known.
    using SeriesOfEpisode = std::function<std::optional<QString>(const QString &episodeId)>;

    struct Progress {
        std::chrono::microseconds duration{0};
        MediaKind kind = MediaKind::Movie;
        QString mediaId;
        std::chrono::microseconds position{0};
        QString profileId;
    };

    // `seriesOfEpisode` defaults to the built-in series of the sample catalog.
    explicit WatchHistoryStore(PreferencesStore &preferences, const Clock &clock = systemClock(),
                               SeriesOfEpisode seriesOfEpisode = {});

    static QString recordKey(const QString &profileId);
    // The completion threshold of a kind: audio counts as finished later than video.
    static double completionThreshold(MediaKind kind);

    // The readable entries of the profile no older than kMaxAge, newest first.
    // A record that is not JSON, or JSON but not a list, reads as empty;
    // unreadable elements are skipped.
    QList<WatchHistoryEntry> loadAll(const QString &profileId) const;

    // Rewrites the profile's record with this progress in front: one entry per
    // item, at most kMaxEntries, none older than kMaxAge. A zero duration
    // changes nothing. Fails when the preferences refuse the write; the record
    // then keeps its previous content.
    //   store.recordProgress({.duration = d, .kind = k, .mediaId = id, .position = p, .profileId = pid})
    QCoro::Task<> recordProgress(Progress progress) const;

    // The unfinished titles, newest first, a series once (at its most recently
    // watched unfinished episode).
    QList<WatchHistoryEntry> continueEntries(const QString &profileId) const;

private:
    PreferencesStore &m_preferences;
    const Clock &m_clock;
    SeriesOfEpisode m_seriesOfEpisode;
};

// The series of the sample catalog that holds this episode id.
std::optional<QString> builtInSeriesOfEpisode(const QString &episodeId);

// The playable item of an episode of a series that series navigation knows
// (the built-in series and those fetched in this run).
std::optional<MediaItem> knownEpisodeItem(const QString &episodeId);

// Where the item of a history id is looked up after the sample catalog, in
// this order.
struct HistoryItemSources {
    // The playable item of an episode; none when empty.
    std::function<std::optional<MediaItem>(const QString &episodeId)> episodeItem = knownEpisodeItem;
    // Items seen elsewhere in this run; none when null.
    const MediaItemRegistry *registry = &mediaItemRegistry();
};

// The item to show for a history id: the sample catalog, then the sources.
std::optional<MediaItem> resolveHistoryItem(const QString &mediaId, const HistoryItemSources &sources = {});

// The continue-watching rows of a profile; entries whose item cannot be
// resolved are left out. Without preferences (null) there are none.
QCoro::Task<QList<HistoryEntry>> loadContinueWatching(PreferencesStore *preferences, QString profileId,
                                                      HistoryItemSources sources = {},
                                                      WatchHistoryStore::SeriesOfEpisode seriesOfEpisode = {});

} // namespace vel
