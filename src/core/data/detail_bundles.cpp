/*
 * Converts the bundles behind detail pages to and from JSON. Each bundle joins one main item with
 * its related lists, and its fromJson reads the keys that its toJson writes. Reading is strict
 * about the record and its main item but lenient about most side lists, which the shared helpers
 * at the top take care of. A key renamed on one side must be renamed on the other, or stored
 * bundles lose that part.
 */
#include "core/data/detail_bundles.h"

#include "core/models/json_fields.h"

namespace vel {

namespace {

// Used for the main item of a bundle, without which the bundle cannot be built.
MediaItem requiredItem(const Json &in, std::string_view key) {
    return MediaItem::fromJson(json::requiredObject(in, key));
}

std::optional<MediaItem> optionalItem(const Json &in, std::string_view key) {
    if (const Json *object = json::optionalObject(in, key)) return MediaItem::fromJson(*object);
    return std::nullopt;
}

// Writers of other versions stored a one-element list as the bare object, and
// some wrote nothing useful at all; only a malformed element is an error.
QList<MediaItem> itemList(const Json &in, std::string_view key) {
    // A missing key and a value that is neither object nor array both give an empty list; a bare
    // object gives a list of one.
    const auto it = in.find(key);
    if (it == in.end()) return {};
    if (it->is_object()) return {MediaItem::fromJson(*it)};
    if (!it->is_array()) return {};
    QList<MediaItem> out;
    out.reserve(static_cast<qsizetype>(it->size()));
    for (const Json &element : *it) {
        // One bad element rejects the whole list instead of being skipped, and the key is passed
        // along so that the error names the field.
        if (!element.is_object()) json::throwWrongType(key, "array of objects", element);
        out.push_back(MediaItem::fromJson(element));
    }
    return out;
}

// Called first in each fromJson, so that a record of the wrong type is reported as such before its
// fields are looked up.
void requireObject(const Json &in) {
    if (!in.is_object()) json::throwWrongType("(record)", "object", in);
}

} // namespace

TrackBundle::TrackBundle(MediaItem song, QList<MediaItem> albumTracklist, QList<MediaItem> moreByArtist,
                         QList<MediaItem> artistAlbums, std::optional<MediaItem> artist)
    : m_song(std::move(song)), m_albumTracklist(std::move(albumTracklist)), m_moreByArtist(std::move(moreByArtist)),
      m_artistAlbums(std::move(artistAlbums)), m_artist(std::move(artist)) {}

Json TrackBundle::toJson() const {
    Json out = Json::object();
    out["song"] = m_song.toJson();
    out["albumTracklist"] = fields::records(m_albumTracklist);
    out["moreByArtist"] = fields::records(m_moreByArtist);
    out["artistAlbums"] = fields::records(m_artistAlbums);
    // The key is left out when there is no artist, rather than written as null; optionalItem turns
    // the gap back into an empty optional.
    if (m_artist) out["artist"] = m_artist->toJson();
    return out;
}

TrackBundle TrackBundle::fromJson(const Json &in) {
    requireObject(in);
    // The parts are read into locals first because C++ does not fix the order in which arguments
    // are evaluated. With several malformed fields, the song is thus reported before the lists.
    auto song = requiredItem(in, "song");
    auto albumTracklist = itemList(in, "albumTracklist");
    auto moreByArtist = itemList(in, "moreByArtist");
    auto artistAlbums = itemList(in, "artistAlbums");
    return TrackBundle(std::move(song), std::move(albumTracklist), std::move(moreByArtist), std::move(artistAlbums),
                       optionalItem(in, "artist"));
}

AlbumBundle::AlbumBundle(MediaItem album, QList<MediaItem> tracklist, std::optional<MediaItem> artist)
    : m_album(std::move(album)), m_tracklist(std::move(tracklist)), m_artist(std::move(artist)) {}

Json AlbumBundle::toJson() const {
    Json out = Json::object();
    out["album"] = m_album.toJson();
    out["tracklist"] = fields::records(m_tracklist);
    // Left out when empty, as in TrackBundle.
    if (m_artist) out["artist"] = m_artist->toJson();
    return out;
}

AlbumBundle AlbumBundle::fromJson(const Json &in) {
    requireObject(in);
    auto album = requiredItem(in, "album");
    auto tracklist = itemList(in, "tracklist");
    // Moving the locals in the same call as optionalItem is fine, since optionalItem reads `in`
    // and not the moved values.
    return AlbumBundle(std::move(album), std::move(tracklist), optionalItem(in, "artist"));
}

ArtistBundle::ArtistBundle(MediaItem artist, std::optional<ArtistProfile> profile, QList<MediaItem> topSongs,
                           QList<MediaItem> albums, ArtistFacts facts)
    : m_artist(std::move(artist)), m_profile(std::move(profile)), m_topSongs(std::move(topSongs)),
      m_albums(std::move(albums)), m_facts(std::move(facts)) {}

Json ArtistBundle::toJson() const {
    Json out = Json::object();
    out["artist"] = m_artist.toJson();
    if (m_profile) out["profile"] = m_profile->toJson();
    out["topSongs"] = fields::records(m_topSongs);
    out["albums"] = fields::records(m_albums);
    // Empty facts are not written; fromJson replaces the missing key with a default ArtistFacts,
    // so the round trip still agrees.
    if (!m_facts.isEmpty()) out["facts"] = m_facts.toJson();
    return out;
}

ArtistBundle ArtistBundle::fromJson(const Json &in) {
    requireObject(in);
    auto artist = requiredItem(in, "artist");
    std::optional<ArtistProfile> profile;
    // The profile stays empty when optionalObject finds no object; a present one is parsed in
    // full.
    if (const Json *object = json::optionalObject(in, "profile")) profile = ArtistProfile::fromJson(*object);
    auto topSongs = itemList(in, "topSongs");
    auto albums = itemList(in, "albums");
    const auto facts = in.find("facts");
    // Facts that are not an object are dropped without an error, unlike a malformed element in one
    // of the lists.
    return ArtistBundle(std::move(artist), std::move(profile), std::move(topSongs), std::move(albums),
                        facts != in.end() && facts->is_object() ? ArtistFacts::fromJson(*facts) : ArtistFacts());
}

PodcastBundle::PodcastBundle(MediaItem podcast, QList<MediaItem> relatedPodcasts, QList<MediaItem> episodes)
    : m_podcast(std::move(podcast)), m_relatedPodcasts(std::move(relatedPodcasts)), m_episodes(std::move(episodes)) {}

Json PodcastBundle::toJson() const {
    Json out = Json::object();
    out["podcast"] = m_podcast.toJson();
    out["relatedPodcasts"] = fields::records(m_relatedPodcasts);
    out["episodes"] = fields::records(m_episodes);
    return out;
}

PodcastBundle PodcastBundle::fromJson(const Json &in) {
    requireObject(in);
    auto podcast = requiredItem(in, "podcast");
    auto related = itemList(in, "relatedPodcasts");
    // Episodes are plain media items here, so the lenient itemList applies to them, unlike the
    // seasons of a SeriesBundle.
    return PodcastBundle(std::move(podcast), std::move(related), itemList(in, "episodes"));
}

SeriesBundle::SeriesBundle(MediaItem series, QList<Season> seasons)
    : m_series(std::move(series)), m_seasons(std::move(seasons)) {}

Json SeriesBundle::toJson() const {
    Json out = Json::object();
    out["series"] = m_series.toJson();
    out["seasons"] = fields::records(m_seasons);
    return out;
}

SeriesBundle SeriesBundle::fromJson(const Json &in) {
    requireObject(in);
    auto series = requiredItem(in, "series");
    // Seasons go through requiredArray rather than itemList, so a single season stored as a bare
    // object is not turned into a list of one. An empty array is accepted and gives a series
    // without seasons.
    const Json &seasons = json::requiredArray(in, "seasons");
    QList<Season> out;
    out.reserve(static_cast<qsizetype>(seasons.size()));
    for (const Json &element : seasons) {
        // Checked before parsing so that the error names "seasons", the field that holds the bad
        // element.
        if (!element.is_object()) json::throwWrongType("seasons", "array of objects", element);
        out.push_back(Season::fromJson(element));
    }
    return SeriesBundle(std::move(series), std::move(out));
}

} // namespace vel
