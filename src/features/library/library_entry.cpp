/*
 * Builds the same library row from two sources: a like row in the service's JSON and a
 * watch-history record. The text readers take a non-object, a missing key and a value of another
 * type all as no text, so a malformed like still gives a row.
 */
#include "features/library/library_entry.h"

#include "core/playback/coordinators/series_navigation.h"
#include "core/utils/text_hash.h"

namespace vel {

QString libraryText(const Json &object, std::string_view key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> libraryNonEmptyText(const Json &object, std::string_view key) {
    QString value = libraryText(object, key);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

LibraryEntry LibraryEntry::fromLikeJson(const Json &row) {
    QString id = libraryText(row, "ref_id");
    // A "ref_id" that is an empty string keeps the id empty; only an absent or non-string one
    // falls back to "id".
    if (id.isEmpty() && !(row.is_object() && row.contains("ref_id") && row["ref_id"].is_string()))
        id = libraryText(row, "id");
    LibraryEntry entry;
    entry.id = id;
    entry.title = libraryNonEmptyText(row, "title").value_or(id);
    entry.subtitle = libraryText(row, "subtitle");
    entry.artSeed = stableTextHash(id);
    entry.kind = libraryText(row, "type") == QLatin1String("album") ? MediaKind::Album : MediaKind::Song;
    entry.targetId = id;
    entry.artworkUrl = libraryNonEmptyText(row, "artwork_url");
    return entry;
}

LibraryEntry LibraryEntry::fromHistory(const WatchHistoryEntry &history) {
    const auto item = resolveHistoryItem(history.mediaId);
    LibraryEntry entry;
    entry.id = history.mediaId;
    entry.title = item ? item->title() : history.mediaId;
    entry.subtitle = item ? item->subtitle() : QString();
    entry.artSeed = item ? item->artSeed() : stableTextHash(history.mediaId);
    entry.kind = history.kind;
    entry.progress = history.pct();
    // An episode's row keeps the episode as its id but opens the series.
    const auto location = locateEpisode(history.mediaId);
    entry.targetId = location ? location->series.seriesId() : history.mediaId;
    // The backdrop wins over the artwork; an unresolved item leaves the row without a picture.
    if (item) entry.artworkUrl = item->backdropUrl() ? item->backdropUrl() : item->artworkUrl();
    return entry;
}

} // namespace vel
