/*
 * Keeps watch progress as one JSON list per profile in the preferences and turns it into rows for
 * resuming. recordProgress reads the list through loadAll, replaces the item's entry, sorts, trims
 * and writes the whole list back, so unreadable and aged entries disappear at that write.
 * continueEntries also starts from loadAll and reduces the result to one unfinished entry per
 * title. loadContinueWatching then resolves each of those entries to an item and pairs it with the
 * watched fraction.
 */
#include "core/history/watch_history.h"

#include "core/data/demo_catalog.h"
#include "core/models/json_fields.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/storage/preferences_store.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vel {

namespace {

// Part of the stored key: with another prefix the existing records would no longer be found.
const QString kRecordPrefix = QStringLiteral("history.");

[[noreturn]] void malformed() {
    throw JsonError(JsonError::Kind::Malformed, "", "malformed watch history entry");
}

// Turns a value that cannot be read into the same error as a bad kind or time, so loadAll has one
// exception type to catch per element.
template<typename T>
T field(const Json &in, std::string_view key) {
    const auto value = json::lenient<T>(in, key);
    if (!value) malformed();
    return *value;
}

// Local time without a zone is what the record has always held; ages are
// still taken between instants, so a zone change does not age entries.
QString localText(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// Compares instants in milliseconds. Entries with equal times are unordered here, so the stable
// sorts keep them in the order they had.
bool newerFirst(const WatchHistoryEntry &a, const WatchHistoryEntry &b) {
    return a.lastWatchedAt.toMSecsSinceEpoch() > b.lastWatchedAt.toMSecsSinceEpoch();
}

} // namespace

// 45,000 of 60,000 ms gives 0.75, and a position past the end gives 1. The early return matters
// because 0/0 would be NaN, which clamp does not bring into range.
double WatchHistoryEntry::pct() const {
    if (durationMs == 0) return 0;
    return std::clamp(static_cast<double>(positionMs) / static_cast<double>(durationMs), 0.0, 1.0);
}

Json WatchHistoryEntry::toJson() const {
    Json out = Json::object();
    out["mediaId"] = fields::text(mediaId);
    out["kind"] = mediaKindName(kind);
    out["positionMs"] = positionMs;
    out["durationMs"] = durationMs;
    out["lastWatchedAt"] = fields::text(localText(lastWatchedAt));
    out["completed"] = completed;
    return out;
}

WatchHistoryEntry WatchHistoryEntry::fromJson(const Json &in) {
    if (!in.is_object()) malformed();
    WatchHistoryEntry entry;
    entry.mediaId = field<QString>(in, "mediaId");
    const auto kindName = field<std::string>(in, "kind");
    entry.positionMs = field<std::int64_t>(in, "positionMs");
    entry.durationMs = field<std::int64_t>(in, "durationMs");
    const auto time = field<std::string>(in, "lastWatchedAt");
    entry.completed = field<bool>(in, "completed");
    const auto kind = mediaKindFromName(kindName);
    const auto parsed = json::parseDateTime(time);
    // Both are optionals and must hold a value before they are dereferenced below.
    if (!kind || !parsed) malformed();
    entry.kind = *kind;
    entry.lastWatchedAt = *parsed;
    return entry;
}

// The preferences and the clock are kept by reference and must outlive the store. An empty lookup
// is replaced here, so continueEntries can call it without a check.
WatchHistoryStore::WatchHistoryStore(PreferencesStore &preferences, const Clock &clock,
                                     SeriesOfEpisode seriesOfEpisode)
    : m_preferences(preferences), m_clock(clock),
      m_seriesOfEpisode(seriesOfEpisode ? std::move(seriesOfEpisode) : SeriesOfEpisode(builtInSeriesOfEpisode)) {}

QString WatchHistoryStore::recordKey(const QString &profileId) {
    return kRecordPrefix + profileId;
}

// A 100-minute film counts as finished from minute 90, a podcast of the same length from minute
// 95.
double WatchHistoryStore::completionThreshold(MediaKind kind) {
    return kind == MediaKind::Song || kind == MediaKind::Podcast ? kAudioCompletion : kVideoCompletion;
}

QList<WatchHistoryEntry> WatchHistoryStore::loadAll(const QString &profileId) const {
    const auto text = m_preferences.getString(recordKey(profileId));
    if (!text) return {};
    const auto document = json::tryParse(json::toStd(*text));
    if (!document || !document->is_array()) return {};
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    const qint64 maxAge = std::chrono::duration_cast<std::chrono::milliseconds>(kMaxAge).count();
    QList<WatchHistoryEntry> entries;
    for (const Json &element : *document) {
        try {
            WatchHistoryEntry entry = WatchHistoryEntry::fromJson(element);
            // 90 days are 7,776,000,000 ms. An entry exactly that old is kept, and so is one dated
            // after the present, whose age is negative.
            if (now - entry.lastWatchedAt.toMSecsSinceEpoch() <= maxAge) entries.push_back(std::move(entry));
        } catch (const JsonError &) {
            // Dropped for good at the next write.
        }
    }
    std::stable_sort(entries.begin(), entries.end(), newerFirst);
    return entries;
}

QCoro::Task<> WatchHistoryStore::recordProgress(Progress progress) const {
    if (progress.duration.count() == 0) co_return;
    QList<WatchHistoryEntry> entries = loadAll(progress.profileId);
    // The item's earlier entry goes first; otherwise the list would hold the item twice.
    entries.removeIf([&](const WatchHistoryEntry &e) { return e.mediaId == progress.mediaId; });

    WatchHistoryEntry entry;
    entry.mediaId = progress.mediaId;
    entry.kind = progress.kind;
    entry.positionMs = fields::wholeMillis(progress.position);
    entry.durationMs = fields::wholeMillis(progress.duration);
    entry.lastWatchedAt = m_clock.now();
    const double fraction = static_cast<double>(entry.positionMs) / static_cast<double>(entry.durationMs);
    // 54 s of 60 s is 0.9, which completes a film but not a song. A 0/0 fraction is NaN and counts
    // as unfinished.
    entry.completed = !std::isnan(fraction) && fraction >= completionThreshold(entry.kind);

    // In front, the new entry stays ahead of others with the same millisecond in the stable sort.
    // The sort is still needed, as stored entries can be later than now when the clock was set
    // back.
    entries.prepend(std::move(entry));
    std::stable_sort(entries.begin(), entries.end(), newerFirst);
    // With 100 other items stored the list reaches 101, and the last one, the oldest, is cut. This
    // relies on the sort above.
    if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);

    Json record = Json::array();
    for (const WatchHistoryEntry &e : entries) record.push_back(e.toJson());

    const QString key = recordKey(progress.profileId);
    // Must be read before the overwrite: the failure branch restores from it, and an absent value
    // means the key did not exist.
    const auto previous = m_preferences.value(key);
    m_preferences.setString(key, json::toQString(json::dump(record)));
    if (!m_preferences.flush()) {
        if (previous)
            m_preferences.setValue(key, *previous);
        else
            m_preferences.remove(key);
        // The exception travels in the task, so the caller meets it on awaiting.
        throw std::runtime_error("watch history: the preferences refused the write");
    }
}

QList<WatchHistoryEntry> WatchHistoryStore::continueEntries(const QString &profileId) const {
    QList<WatchHistoryEntry> out;
    QSet<QString> titles;
    // loadAll is newest first, so the first entry met per title is its latest.
    for (const WatchHistoryEntry &entry : loadAll(profileId)) {
        // Finished entries are skipped before their title is noted. If episode 5 is finished and
        // the older episode 4 is not, the series still appears, at episode 4.
        if (entry.completed) continue;
        QString title = entry.mediaId;
        // An episode whose series is unknown keeps its own id as title and gets a row of its own.
        if (entry.kind == MediaKind::Series)
            if (auto series = m_seriesOfEpisode(entry.mediaId)) title = *series;
        if (titles.contains(title)) continue;
        titles.insert(title);
        out.push_back(entry);
    }
    return out;
}

// Walks the sample series until the first matching episode; continueEntries runs this for each
// unfinished series entry when no other lookup was given.
std::optional<QString> builtInSeriesOfEpisode(const QString &episodeId) {
    for (const SeriesDetail &series : demoSeriesDetails())
        for (const Season &season : series.seasons())
            for (const Episode &episode : season.episodes())
                if (episode.id() == episodeId) return series.seriesId();
    return std::nullopt;
}

std::optional<MediaItem> knownEpisodeItem(const QString &episodeId) {
    const auto location = locateEpisode(episodeId);
    if (!location) return std::nullopt;
    return episodeMediaItem(location->series, location->episode());
}

std::optional<MediaItem> resolveHistoryItem(const QString &mediaId, const HistoryItemSources &sources) {
    const auto &catalog = demoCatalogById();
    if (const auto it = catalog.constFind(mediaId); it != catalog.cend()) return *it;
    // An episode lookup that finds nothing falls through to the registry, whose answer is final.
    if (sources.episodeItem)
        if (auto item = sources.episodeItem(mediaId)) return item;
    if (sources.registry) return sources.registry->lookup(mediaId);
    return std::nullopt;
}

QCoro::Task<QList<HistoryEntry>> loadContinueWatching(PreferencesStore *preferences, QString profileId,
                                                      HistoryItemSources sources,
                                                      WatchHistoryStore::SeriesOfEpisode seriesOfEpisode) {
    QList<HistoryEntry> rows;
    if (!preferences) co_return rows;
    const WatchHistoryStore store(*preferences, systemClock(), std::move(seriesOfEpisode));
    for (const WatchHistoryEntry &entry : store.continueEntries(profileId)) {
        std::optional<MediaItem> item = resolveHistoryItem(entry.mediaId, sources);
        if (!item) continue;
        // A row resumes at its fraction of the item's length: the length
        // recorded with the progress is that of the media actually played,
        // where the catalog's may be a rounded or another figure (a film
        // listed at 1 h 44 min whose file runs 4 min would resume past its
        // end and stop at once).
        const auto &source = item->source();
        // Converted to microseconds, the unit of the source's length, so the comparison below is
        // exact. Half of a 4-minute file then resumes at minute 2, not at minute 52 of a listed
        // 104.
        const std::chrono::microseconds played = std::chrono::milliseconds(entry.durationMs);
        if (source && entry.durationMs > 0 && source->duration() != played)
            item = item->copyWith({.source = MediaSource(source->audioUrl(), source->videoUrl(), played)});
        rows.push_back(HistoryEntry(*item, entry.pct()));
    }
    co_return rows;
}

} // namespace vel
