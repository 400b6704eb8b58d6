/*
 * Builds, copies, stores and hashes a media item. The identifying values are direct members and
 * required in JSON, while everything else sits in one Extras struct and may be absent. Both public
 * writers go through write(), which differs only in whether the playback source is included. A new
 * extra has to be added to write(), fromJson() and qHash() together, or it is lost on storing or
 * ignored in the hash.
 */
#include "core/models/media_item.h"

#include "core/models/json_fields.h"
#include "core/models/model_support.h"

namespace vel {

// Delegates with empty extras, so both constructors share one place that sets the members.
MediaItem::MediaItem(QString id, QString title, QString subtitle, MediaKind kind, std::int64_t artSeed)
    : MediaItem(std::move(id), std::move(title), std::move(subtitle), kind, artSeed, Extras{}) {}

MediaItem::MediaItem(QString id, QString title, QString subtitle, MediaKind kind, std::int64_t artSeed,
                     Extras extras)
    : m_id(std::move(id)), m_title(std::move(title)), m_subtitle(std::move(subtitle)), m_kind(kind),
      m_artSeed(artSeed), m(std::move(extras)) {}

// Works on a full copy and leaves this item as it was. An unset change means "keep the old value",
// so this can replace the three fields but cannot clear one of them.
MediaItem MediaItem::copyWith(const Changes &changes) const {
    MediaItem copy = *this;
    if (changes.source) copy.m.source = changes.source;
    if (changes.artworkUrl) copy.m.artworkUrl = changes.artworkUrl;
    if (changes.backdropUrl) copy.m.backdropUrl = changes.backdropUrl;
    return copy;
}

Json MediaItem::toJson() const {
    return write(true);
}

Json MediaItem::toJsonWithoutSource() const {
    return write(false);
}

// The flag affects "source" alone. A trailer source is written in both forms, so the result
// without source can still contain one.
Json MediaItem::write(bool withSource) const {
    Json out = Json::object();
    out["id"] = fields::text(m_id);
    out["title"] = fields::text(m_title);
    out["subtitle"] = fields::text(m_subtitle);
    out["kind"] = mediaKindName(m_kind);
    out["artSeed"] = m_artSeed;
    // Reading treats this key as optional, so an item written without its source still loads and
    // simply has none.
    if (withSource && m.source) out["source"] = m.source->toJson();
    if (m.genre) out["genre"] = fields::text(*m.genre);
    if (m.year) out["year"] = *m.year;
    if (m.rating) out["rating"] = *m.rating;
    if (m.artistId) out["artistId"] = fields::text(*m.artistId);
    if (m.albumId) out["albumId"] = fields::text(*m.albumId);
    if (m.description) out["description"] = fields::text(*m.description);
    // An empty list and no list are the same thing here: the key is left out and reads back as
    // empty. This differs from the advisories inside the content rating, which keep the two apart.
    if (!m.advisories.isEmpty()) out["advisories"] = fields::texts(m.advisories);
    if (m.trailerSource) out["trailerSource"] = m.trailerSource->toJson();
    // Written only when true; the reader turns the missing key back into false. The podcast flag
    // below works the same way.
    if (m.isExplicit) out["isExplicit"] = true;
    if (m.artworkUrl) out["artworkUrl"] = fields::text(*m.artworkUrl);
    if (m.backdropUrl) out["backdropUrl"] = fields::text(*m.backdropUrl);
    if (m.contentRating) out["contentRating"] = m.contentRating->toJson();
    // This key and the next use underscores, unlike their neighbours. The reader looks for exactly
    // these spellings, so changing one side alone would drop the names without an error.
    if (m.artistName) out["artist_name"] = fields::text(*m.artistName);
    if (m.albumName) out["album_name"] = fields::text(*m.albumName);
    if (m.favoriteRefId) out["favoriteRefId"] = fields::text(*m.favoriteRefId);
    if (m.views) out["views"] = *m.views;
    if (m.releasedAt) out["releasedAt"] = json::formatDateTime(*m.releasedAt);
    if (m.isPodcastEpisode) out["isPodcastEpisode"] = true;
    return out;
}

MediaItem MediaItem::fromJson(const Json &in) {
    auto id = json::required<QString>(in, "id");
    auto title = json::required<QString>(in, "title");
    auto subtitle = json::required<QString>(in, "subtitle");
    // The kind is stored by name, so an item with an unknown name is refused as a bad value rather
    // than given a default kind.
    const auto kind = mediaKindFromName(json::required<std::string>(in, "kind"));
    if (!kind) throw JsonError(JsonError::Kind::BadValue, "kind", "key \"kind\": names no media kind");
    const auto artSeed = json::required<std::int64_t>(in, "artSeed");

    // Starts with all extras unset and fills in what the object holds. Nested records are read by
    // their own fromJson, and an error thrown there ends the read of this item too.
    Extras x;
    if (const Json *source = json::optionalObject(in, "source")) x.source = MediaSource::fromJson(*source);
    x.genre = json::optional<QString>(in, "genre");
    x.year = json::optional<int>(in, "year");
    x.rating = json::optional<double>(in, "rating");
    x.artistId = json::optional<QString>(in, "artistId");
    x.albumId = json::optional<QString>(in, "albumId");
    x.description = json::optional<QString>(in, "description");
    // Without the key the list keeps its default, which is empty.
    if (auto advisories = json::optional<QStringList>(in, "advisories")) x.advisories = std::move(*advisories);
    if (const Json *trailer = json::optionalObject(in, "trailerSource")) x.trailerSource = MediaSource::fromJson(*trailer);
    x.isExplicit = json::optional<bool>(in, "isExplicit").value_or(false);
    x.artworkUrl = json::optional<QString>(in, "artworkUrl");
    x.backdropUrl = json::optional<QString>(in, "backdropUrl");
    if (const Json *rating = json::optionalObject(in, "contentRating")) x.contentRating = ContentRating::fromJson(*rating);
    x.artistName = json::optional<QString>(in, "artist_name");
    x.albumName = json::optional<QString>(in, "album_name");
    x.favoriteRefId = json::optional<QString>(in, "favoriteRefId");
    // Accepts a real as well as an integer, so 1200.7 is read as 1200. It is written back as an
    // integer.
    x.views = fields::optionalTruncatedInteger(in, "views");
    x.releasedAt = json::lenient<QDateTime>(in, "releasedAt");
    x.isPodcastEpisode = json::optional<bool>(in, "isPodcastEpisode").value_or(false);
    return MediaItem(std::move(id), std::move(title), std::move(subtitle), *kind, artSeed, std::move(x));
}

// These getters wrap each optional value in a QVariant, the form in which it can be handed to QML.
// They only convert and hold no state of their own.
QVariant MediaItem::qmlSource() const { return model::variantOf(m.source); }
QVariant MediaItem::qmlGenre() const { return model::variantOf(m.genre); }
QVariant MediaItem::qmlYear() const { return model::variantOf(m.year); }
QVariant MediaItem::qmlRating() const { return model::variantOf(m.rating); }
QVariant MediaItem::qmlArtistId() const { return model::variantOf(m.artistId); }
QVariant MediaItem::qmlAlbumId() const { return model::variantOf(m.albumId); }
QVariant MediaItem::qmlDescription() const { return model::variantOf(m.description); }
QVariant MediaItem::qmlTrailerSource() const { return model::variantOf(m.trailerSource); }
QVariant MediaItem::qmlArtworkUrl() const { return model::variantOf(m.artworkUrl); }
QVariant MediaItem::qmlBackdropUrl() const { return model::variantOf(m.backdropUrl); }
QVariant MediaItem::qmlContentRating() const { return model::variantOf(m.contentRating); }
QVariant MediaItem::qmlArtistName() const { return model::variantOf(m.artistName); }
QVariant MediaItem::qmlAlbumName() const { return model::variantOf(m.albumName); }
QVariant MediaItem::qmlFavoriteRefId() const { return model::variantOf(m.favoriteRefId); }
QVariant MediaItem::qmlViews() const { return model::variantOf(m.views); }
QVariant MediaItem::qmlReleasedAt() const { return model::variantOf(m.releasedAt); }

size_t qHash(const MediaItem &v, size_t seed) noexcept {
    // The fields are hashed in two groups, and the result of the first is the seed of the second,
    // so both count toward the final value. Passing the original seed again would discard the
    // first group.
    seed = model::hashAll(seed, v.id(), v.title(), v.subtitle(), v.kind(), v.artSeed(), v.source(), v.genre(),
                          v.year(), v.rating(), v.artistId(), v.albumId(), v.description(), v.advisories());
    return model::hashAll(seed, v.trailerSource(), v.isExplicit(), v.artworkUrl(), v.backdropUrl(),
                          v.contentRating(), v.artistName(), v.albumName(), v.favoriteRefId(), v.views(),
                          v.releasedAt(), v.isPodcastEpisode());
}

// Uses the full form, so converting an item by assignment includes its source. Call
// toJsonWithoutSource() where the source must stay out.
void to_json(Json &json, const MediaItem &value) {
    json = value.toJson();
}

} // namespace vel
