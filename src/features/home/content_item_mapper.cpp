/*
 * Builds a MediaItem from one compact content object and a list of them from an array. The strict
 * keys are read first, so a wrong type there throws before anything is built; the optional details
 * are then gathered in Extras, where a bad value costs only that detail. The content type and the
 * kind word together choose the media kind, and that kind decides whether a stream is stored as
 * audio or video. mediaItemListFromJson applies the same reader to each object.
 */
#include "features/home/content_item_mapper.h"

#include "core/utils/text_hash.h"

#include <QUrl>

#include <cmath>
#include <limits>

namespace vel {

namespace {

// Replaces a missing content type and a missing kind, so an item with neither is a song and its
// parent is read as an album.
const QString kContentSong = QStringLiteral("song");

// Treats empty text as absent, so callers can fall back with value_or instead of showing a blank
// picture or name.
std::optional<QString> contentNonEmpty(const Json &object, std::string_view key) {
    auto value = json::lenient<QString>(object, key);
    if (!value || value->isEmpty()) return std::nullopt;
    return value;
}

// Missing, empty and unparsable dates all give none, so a bad date does not cost the item.
std::optional<QDateTime> contentReleaseDate(const Json &object) {
    const auto text = json::lenient<std::string>(object, "released_at");
    if (!text || text->empty()) return std::nullopt;
    auto parsed = json::parseDateTime(*text);
    if (!parsed) return std::nullopt;
    // A zone designator makes it an instant; without one it stays local time.
    if (parsed->timeSpec() != Qt::LocalTime) return parsed->toUTC();
    return parsed;
}

// An episode is settled first, whatever its content type. After that a listed content type wins
// over the kind word: "album" with kind "movie" is an Album. The kind word decides for types not
// in the table, and Song is the last resort. Playlists are handled as albums.
MediaKind contentKindOf(const QString &contentType, const QString &kindWord) {
    static const QHash<QString, MediaKind> kTypeWords = {
        {QStringLiteral("album"), MediaKind::Album},     {QStringLiteral("artist"), MediaKind::Artist},
        {QStringLiteral("podcast"), MediaKind::Podcast}, {QStringLiteral("playlist"), MediaKind::Album},
        {QStringLiteral("movie"), MediaKind::Movie},     {QStringLiteral("series"), MediaKind::Series},
        {QStringLiteral("song"), MediaKind::Song},
    };
    if (kindWord == QLatin1String("podcast_episode")) return MediaKind::Podcast;
    if (auto it = kTypeWords.constFind(contentType); it != kTypeWords.cend()) return *it;
    return mediaKindFromName(kindWord.toStdString()).value_or(MediaKind::Song);
}

} // namespace

MediaItem mediaItemFromJson(const Json &object) {
    const auto contentTypeValue = json::optional<QString>(object, "content_type");
    const QString contentType = contentTypeValue.value_or(kContentSong);
    const QString kindWord = json::optional<QString>(object, "kind").value_or(kContentSong);
    const auto idValue = json::optional<QString>(object, "id");
    const auto refId = json::optional<QString>(object, "ref_id");
    const auto streamUrl = json::optional<QString>(object, "stream_url");
    const auto parentId = json::optional<QString>(object, "parent_id");
    const QString title = json::optional<QString>(object, "title").value_or(QString());
    const QString subtitle = json::optional<QString>(object, "subtitle").value_or(QString());
    const auto views = json::optional<double>(object, "views");

    // ref_id is used when the item has no id of its own; with neither, the id is empty and the
    // item is still returned.
    const QString id = idValue ? *idValue : refId.value_or(QString());
    const MediaKind kind = contentKindOf(contentType, kindWord);

    MediaItem::Extras extras;
    if (streamUrl && !streamUrl->isEmpty()) {
        // Strict parsing rejects a malformed address instead of repairing it; the item then simply
        // has no source.
        const QUrl url(*streamUrl, QUrl::StrictMode);
        if (url.isValid()) {
            const auto ms = json::lenient<double>(object, "duration_ms");
            // The service counts in milliseconds and MediaSource takes microseconds: 2500 becomes
            // 2,500,000. A missing duration becomes zero.
            const std::chrono::microseconds duration(std::chrono::milliseconds(ms ? truncatedInt64(*ms) : 0));
            const bool video = kind == MediaKind::Movie || kind == MediaKind::Series;
            // Exactly one of the two addresses is set: the second for movies and series, the first
            // for everything else.
            extras.source = MediaSource(video ? std::nullopt : std::optional<QUrl>(url),
                                        video ? std::optional<QUrl>(url) : std::nullopt, duration);
        }
    }
    // The meaning of parent_id depends on the content type: the artist of an album, the album of a
    // song. The word is tested rather than the mapped kind, so a playlist, though its kind is
    // Album, gets no artist id from it. For other types the parent is dropped.
    if (contentType == QLatin1String("album")) extras.artistId = parentId;
    if (contentType == kContentSong) extras.albumId = parentId;
    extras.artworkUrl = contentNonEmpty(object, "artwork_url");
    extras.backdropUrl = contentNonEmpty(object, "backdrop_url");
    extras.artistName = contentNonEmpty(object, "artist_name");
    extras.albumName = contentNonEmpty(object, "album_name");
    if (views) extras.views = truncatedInt64(*views);
    extras.releasedAt = contentReleaseDate(object);
    // Shows and episodes share MediaKind::Podcast, so this flag is what tells them apart.
    extras.isPodcastEpisode = kindWord == QLatin1String("podcast_episode");
    // Without a rating the lists cannot keep a mature item from a restricted
    // profile, so one is kept whenever the answer carries it; a block of the
    // wrong shape is ignored like any other lenient key.
    if (const auto it = object.find("content_rating"); it != object.end() && it->is_object()) {
        try {
            extras.contentRating = ContentRating::fromJson(*it);
        } catch (const JsonError &) {
            extras.contentRating.reset();
        }
    }
    return MediaItem(id, title, subtitle, kind, stableTextHash(id), std::move(extras));
}

QList<MediaItem> mediaItemListFromJson(const Json &value) {
    QList<MediaItem> out;
    if (value.is_null()) return out;
    if (!value.is_array()) json::throwWrongType("items", "array", value);
    // Reserves for the full array, which is an upper limit: two objects and a number reserve 3
    // places and return 2 items.
    out.reserve(static_cast<qsizetype>(value.size()));
    for (const Json &element : value)
        if (element.is_object()) out.push_back(mediaItemFromJson(element));
    return out;
}

} // namespace vel
