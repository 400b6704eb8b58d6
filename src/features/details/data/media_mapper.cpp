/*
 * Builds media items, seasons, episodes and artist values from decoded JSON objects, with no
 * network and no state kept between calls. The small readers at the top carry the policy:
 * strictText throws on a wrong type, while str, text, int64Of, uri and date turn unusable values
 * into nothing. The item builders combine the two and seed the artwork from a hash of the id, so
 * an item looks the same wherever it was read. Containers pass their context down: a season stamps
 * its number on its episodes, a podcast lends its title, genre and seed.
 */
#include "features/details/data/media_mapper.h"

#include "core/format/html_entities.h"
#include "core/utils/text_hash.h"
#include "features/home/content_item_mapper.h"

#include <QRegularExpression>
#include <QUrl>

namespace vel {

namespace {

// An absent value becomes an empty string, so an item can be built with an empty id or title; a
// wrong type is what fails it.
QString strictText(const Json &object, const char *key) {
    return json::optional<QString>(object, key).value_or(QString());
}

// A non-empty string with its entities decoded, not trimmed.
std::optional<QString> str(const Json &object, const char *key) {
    const Json &value = jsonField(object, key);
    // Emptiness is tested before decoding, so a string of blanks counts as present here, unlike in
    // text() below.
    if (!value.is_string() || value.get_ref<const std::string &>().empty()) return std::nullopt;
    return unescapeHtmlEntities(json::toQString(value.get<std::string>()));
}

std::optional<QString> text(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    // Decoding comes before trimming, so blanks that an entity decodes to are cut off as well, and
    // a text of nothing but blanks reads as absent.
    QString decoded = unescapeHtmlEntities(json::toQString(value.get<std::string>())).trimmed();
    if (decoded.isEmpty()) return std::nullopt;
    return decoded;
}

std::optional<std::int64_t> int64Of(const Json &object, const char *key) {
    const Json &value = jsonField(object, key);
    // is_number_integer() is also true for unsigned values, which can exceed the int64 range.
    // Those go through double and truncatedInt64, exact up to 2^53; signed ones fit as they are.
    if (value.is_number_integer()) return value.is_number_unsigned() ? truncatedInt64(value.get<double>())
                                                                      : value.get<std::int64_t>();
    if (value.is_number()) return truncatedInt64(value.get<double>());
    return std::nullopt;
}

std::optional<int> intOf(const Json &object, const char *key) {
    const auto wide = int64Of(object, key);
    if (!wide) return std::nullopt;
    // Narrowed by truncatedInt rather than a bare cast, since the 64-bit value may not fit an int.
    return truncatedInt(static_cast<double>(*wide));
}

std::optional<QUrl> uri(const std::optional<QString> &value) {
    if (!value || value->isEmpty()) return std::nullopt;
    // Strict mode refuses a malformed address instead of repairing it, so the caller sees no URL
    // at all.
    QUrl url(*value, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QString> date(const Json &value) {
    // Accepts a year, a year and month, or a full date. Month and day are checked by range: "1984"
    // and "1984-05" pass, "1984-13" and "1984-5" do not.
    static const QRegularExpression kPartialDate(
        QStringLiteral("^\\d{4}(?:-(0[1-9]|1[0-2])(?:-(0[1-9]|[12]\\d|3[01]))?)?$"));
    auto t = text(value);
    if (!t || !kPartialDate.match(*t).hasMatch()) return std::nullopt;
    return t;
}

std::chrono::microseconds durationOf(const Json &object) {
    // The field counts milliseconds and the conversion to microseconds is implicit: 1500 becomes
    // 1,500,000. A missing or non-numeric duration is zero.
    return std::chrono::milliseconds(int64Of(object, "duration_ms").value_or(0));
}

QStringList advisoriesOf(const Json &object) {
    QStringList out;
    const Json &value = jsonField(object, "content_advisory");
    if (value.is_null()) return out;
    // The container is strict but its entries are not: a value that is not a list throws, while an
    // entry that is neither text nor number is skipped. ["violence", 3, true] gives "violence" and
    // "3".
    if (!value.is_array()) json::throwWrongType("content_advisory", "array", value);
    for (const Json &e : value) {
        if (e.is_string()) out.push_back(json::toQString(e.get<std::string>()));
        else if (e.is_number_integer()) out.push_back(QString::number(e.get<std::int64_t>()));
        else if (e.is_number()) out.push_back(QString::number(e.get<double>()));
    }
    return out;
}

// The fields movies and series share.
MediaItem::Extras videoExtras(const Json &object, QString &subtitle) {
    MediaItem::Extras extras;
    extras.genre = str(object, "genre");
    // The slug stands in when there is no readable genre, and so also shows up in the subtitle.
    if (!extras.genre) extras.genre = str(object, "genre_slug");
    extras.year = intOf(object, "year");
    // The subtitle is an out parameter, joined from the parts that exist: "Drama" and 2019 give
    // "Drama • 2019", one part alone has no bullet, and none gives an empty string.
    QStringList parts;
    if (extras.genre) parts << *extras.genre;
    if (extras.year) parts << QString::number(*extras.year);
    subtitle = parts.join(QStringLiteral(" \u2022 "));
    if (const Json &rating = jsonField(object, "rating"); rating.is_number()) extras.rating = rating.get<double>();
    extras.description = str(object, "description");
    extras.advisories = advisoriesOf(object);
    extras.artworkUrl = str(object, "artwork_url");
    extras.backdropUrl = str(object, "backdrop_url");
    extras.contentRating = contentRatingFromJson(object);
    return extras;
}

} // namespace

QList<Json> strictObjectList(const Json &object, const char *key) {
    QList<Json> out;
    const Json &value = jsonField(object, key);
    if (value.is_null()) return out;
    if (!value.is_array()) json::throwWrongType(key, "array", value);
    for (const Json &e : value) {
        // Throws at the first entry that is not an object, so callers get the full list or an
        // exception, never a shortened list. The entries are copies and may be changed freely.
        if (!e.is_object()) json::throwWrongType(key, "object", e);
        out.push_back(e);
    }
    return out;
}

MediaItem songItemFromJson(const Json &object) {
    const auto idValue = json::optional<QString>(object, "id");
    // "ref_id" replaces an absent id, not an empty one: an id of "" is kept as it is.
    const QString id = idValue ? *idValue : strictText(object, "ref_id");
    MediaItem::Extras extras;
    // The source is set even without a stream address, because it also carries the duration. Songs
    // and podcasts fill the first URL slot of MediaSource, movies and episodes the second.
    extras.source = MediaSource(uri(str(object, "stream_url")), std::nullopt, durationOf(object));
    extras.artistId = str(object, "artist_id");
    extras.albumId = str(object, "album_id");
    extras.artworkUrl = str(object, "artwork_url");
    // Kept when it differs from the item's own id. With id "s1" and ref_id "r9" it is "r9"; when
    // the id itself came from ref_id it stays unset.
    if (auto ref = str(object, "ref_id"); ref && *ref != id) extras.favoriteRefId = ref;
    return MediaItem(id, strictText(object, "title"), strictText(object, "subtitle"), MediaKind::Song,
                     stableTextHash(id), std::move(extras));
}

MediaItem albumItemFromJson(const Json &object) {
    const QString id = strictText(object, "id");
    MediaItem::Extras extras;
    // Albums take their genre from the slug, and a missing one is not replaced by another field.
    extras.genre = str(object, "genre_slug");
    extras.year = intOf(object, "year");
    extras.artistId = str(object, "artist_id");
    extras.artworkUrl = str(object, "artwork_url");
    return MediaItem(id, strictText(object, "title"), strictText(object, "artist_name"), MediaKind::Album,
                     stableTextHash(id), std::move(extras));
}

MediaItem albumSummaryFromJson(const Json &object) {
    const QString id = strictText(object, "id");
    MediaItem::Extras extras;
    // This shorter form sets no genre and no artist id, and leaves the subtitle empty.
    extras.year = intOf(object, "year");
    extras.artworkUrl = str(object, "artwork_url");
    return MediaItem(id, strictText(object, "title"), QString(), MediaKind::Album, stableTextHash(id),
                     std::move(extras));
}

MediaItem artistItemFromJson(const Json &object) {
    const QString id = strictText(object, "id");
    MediaItem::Extras extras;
    // The same field is read strictly for the subtitle below, so a genre of the wrong type still
    // fails the artist although this read would tolerate it.
    extras.genre = str(object, "genre");
    extras.description = str(object, "bio");
    extras.artworkUrl = str(object, "image_url");
    return MediaItem(id, strictText(object, "name"), strictText(object, "genre"), MediaKind::Artist,
                     stableTextHash(id), std::move(extras));
}

MediaItem movieItemFromJson(const Json &object) {
    const QString id = strictText(object, "id");
    const QString title = strictText(object, "title");
    QString subtitle;
    MediaItem::Extras extras = videoExtras(object, subtitle);
    // Without a stream address a movie gets no source at all, and its duration is dropped with it.
    if (const auto stream = str(object, "stream_url"))
        extras.source = MediaSource(std::nullopt, uri(stream), durationOf(object));
    return MediaItem(id, title, subtitle, MediaKind::Movie, stableTextHash(id), std::move(extras));
}

MediaItem seriesItemFromJson(const Json &object) {
    const QString id = strictText(object, "id");
    const QString title = strictText(object, "title");
    QString subtitle;
    // No source is set on the series itself; the stream addresses come with its episodes.
    MediaItem::Extras extras = videoExtras(object, subtitle);
    return MediaItem(id, title, subtitle, MediaKind::Series, stableTextHash(id), std::move(extras));
}

MediaItem podcastItemFromJson(const Json &object) {
    const QString id = strictText(object, "id");
    const QString title = strictText(object, "title");
    const QString author = strictText(object, "author");
    MediaItem::Extras extras;
    extras.genre = str(object, "genre");
    extras.description = str(object, "description");
    extras.artworkUrl = str(object, "artwork_url");
    const QList<Json> episodes = strictObjectList(object, "recent_episodes");
    // Playing the podcast means playing the first entry of "recent_episodes". If that entry has no
    // stream the podcast has no source; later entries are not tried.
    if (!episodes.isEmpty())
        if (const auto stream = str(episodes.first(), "stream_url"))
            extras.source = MediaSource(uri(stream), std::nullopt, durationOf(episodes.first()));
    return MediaItem(id, title, author, MediaKind::Podcast, stableTextHash(id), std::move(extras));
}

QList<MediaItem> podcastEpisodeItemsFromJson(const Json &object, const MediaItem &podcast) {
    QList<MediaItem> out;
    const QList<Json> episodes = strictObjectList(object, "recent_episodes");
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        const Json &entry = episodes[i];
        const QString id = strictText(entry, "id");
        const QString title = strictText(entry, "title");
        MediaItem::Extras extras;
        if (const auto stream = str(entry, "stream_url"))
            extras.source = MediaSource(uri(stream), std::nullopt, durationOf(entry));
        extras.genre = podcast.genre();
        extras.description = str(entry, "description");
        // Episodes share MediaKind::Podcast with the show, so this flag is what tells the two
        // apart.
        extras.isPodcastEpisode = true;
        // Seeds count up from the show's: with a podcast seed of 100 the first episodes get 101
        // and 102. They follow the position in the list, not the episode id.
        out.push_back(MediaItem(id, title, podcast.title(), MediaKind::Podcast, podcast.artSeed() + i + 1,
                                std::move(extras)));
    }
    return out;
}

Season seasonFromJson(const Json &object) {
    const int number = intOf(object, "number").value_or(0);
    QList<Episode> episodes;
    // Taken by value because the next line writes into the entry.
    for (Json entry : strictObjectList(object, "episodes")) {
        // episodeFromJson reads the season number from the episode object, so it is stamped on
        // first, replacing one the entry may carry. A season without a number passes on 0.
        entry["season_number"] = number;
        episodes.push_back(episodeFromJson(entry));
    }
    return Season(number, std::move(episodes));
}

Episode episodeFromJson(const Json &object) {
    const QString id = strictText(object, "id");
    const QString title = strictText(object, "title");
    const auto duration = durationOf(object);
    Episode::Extras extras;
    extras.artworkUrl = str(object, "artwork_url");
    extras.synopsis = str(object, "synopsis");
    // The source is built even without a stream address, and the same duration goes to both the
    // episode and its source.
    return Episode(id, intOf(object, "season_number").value_or(0), intOf(object, "number").value_or(0), title,
                   duration, MediaSource(std::nullopt, uri(str(object, "stream_url")), duration), std::move(extras));
}

std::optional<ContentRating> contentRatingFromJson(const Json &object) {
    const Json &value = jsonField(object, "content_rating");
    if (!value.is_object()) return std::nullopt;
    return ContentRating::fromJson(value);
}

ArtistFacts artistFactsFromJson(const Json &object) {
    ArtistFacts facts;
    // Read so that an alias repeating the artist's own name can be dropped further down.
    const auto name = text(jsonField(object, "name"));
    if (const Json &links = jsonField(object, "links"); links.is_array())
        for (const Json &e : links) {
            if (!e.is_object()) continue;
            auto link = ArtistLink::tryParse(jsonField(e, "type"), jsonField(e, "url"));
            if (!link) continue;
            // Links are compared by their parsed URL, so the first of two entries with the same
            // URL wins even when their types differ.
            const bool seen = std::any_of(facts.links.cbegin(), facts.links.cend(),
                                          [&](const ArtistLink &kept) { return kept.url() == link->url(); });
            if (!seen) facts.links.push_back(*link);
        }
    if (const Json &aliases = jsonField(object, "aliases"); aliases.is_array())
        for (const Json &e : aliases) {
            const auto alias = text(e);
            // Without a name the comparison is against an empty optional, so no alias is dropped
            // for it. Repeats are matched by exact spelling.
            if (alias && alias != name && !facts.aliases.contains(*alias)) facts.aliases.push_back(*alias);
        }
    if (const auto country = text(jsonField(object, "country"))) {
        static const QRegularExpression kTwoLetters(QStringLiteral("^[A-Z]{2}$"));
        // Upper-casing first lets "de" through as "DE"; "Germany" fails the two-letter test and
        // leaves the country unset.
        const QString upper = country->toUpper();
        if (kTwoLetters.match(upper).hasMatch()) facts.country = upper;
    }
    if (const Json &genres = jsonField(object, "genres"); genres.is_array()) {
        QStringList lowered;
        for (const Json &e : genres) {
            // The limit counts genres kept, not entries read, so blanks and repeats do not use up
            // the eight places.
            if (facts.genres.size() >= 8) break;
            const auto genre = text(e);
            // Repeats are found without regard to case but the first spelling is stored: "Rock",
            // "rock" gives "Rock".
            if (!genre || lowered.contains(genre->toLower())) continue;
            lowered.push_back(genre->toLower());
            facts.genres.push_back(*genre);
        }
    }
    // Only the four keys listed are copied; other entries of the object are ignored.
    if (const Json &ids = jsonField(object, "external_ids"); ids.is_object())
        for (const char *key : {"musicbrainz", "wikidata", "deezer", "discogs"})
            if (const auto value = text(jsonField(ids, key))) facts.externalIds.insert(QString::fromLatin1(key), *value);
    facts.realName = text(jsonField(object, "real_name"));
    if (const Json &kind = jsonField(object, "type"); kind.is_string())
        facts.kind = artistKindFromName(json::toQString(kind.get<std::string>()));
    facts.born = date(jsonField(object, "born"));
    facts.died = date(jsonField(object, "died"));
    facts.formed = date(jsonField(object, "formed"));
    facts.disbanded = date(jsonField(object, "disbanded"));
    facts.placeOfBirth = text(jsonField(object, "place_of_birth"));
    // Nothing but a JSON true counts: 1 or "true" reads as false.
    facts.bioGenerated = jsonField(object, "bio_generated").is_boolean() && jsonField(object, "bio_generated").get<bool>();
    facts.bioEn = text(jsonField(object, "bio_en"));
    // Read as a double so that a count written as 1.2e6 is accepted too.
    if (const auto count = json::optional<double>(object, "followers_count")) facts.followersCount = truncatedInt64(*count);
    return facts;
}

std::optional<MediaItem> artistStubFromJson(const Json &object) {
    const QString id = strictText(object, "artist_id");
    // An absent id has become an empty string by now, so one test covers both cases. The name may
    // still be empty.
    if (id.isEmpty()) return std::nullopt;
    return MediaItem(id, strictText(object, "artist_name"), QString(), MediaKind::Artist, stableTextHash(id));
}

ArtistProfile artistProfileFromJson(const Json &object, const MediaItem &artist, const QList<MediaItem> &topSongs,
                                    const QList<MediaItem> &albums) {
    const auto listeners = json::optional<double>(object, "monthly_listeners");
    QStringList songIds, albumIds;
    for (const MediaItem &s : topSongs) songIds << s.id();
    for (const MediaItem &a : albums) albumIds << a.id();
    // The ids keep the order of the lists passed in, so those must be complete before this is
    // called. An absent listener count becomes 0.
    return ArtistProfile(artist.id(), artist.description().value_or(QString()),
                         listeners ? truncatedInt64(*listeners) : 0, songIds, albumIds);
}

} // namespace vel
