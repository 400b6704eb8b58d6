#pragma once
// The values of the detail pages, one per page kind (a film is a plain
// MediaItem). Their JSON is what the disk mirror of the details cache stores,
// so it must read back what an earlier run wrote.

#include "core/models/artist_profile.h"
#include "core/models/media_item.h"
#include "core/models/series_models.h"
#include "core/models/artist_facts.h"

#include <QList>

#include <optional>

namespace vel {

// Reading any bundle throws JsonError when its main item is missing, null or
// not an object, or when an item list holds an element that is not an object.
// An item list stored as one object reads as a list of that item; a missing
// list, or one stored as anything else, reads as empty.

class TrackBundle {
public:
    TrackBundle(MediaItem song, QList<MediaItem> albumTracklist, QList<MediaItem> moreByArtist,
                QList<MediaItem> artistAlbums, std::optional<MediaItem> artist = std::nullopt);

    const MediaItem &song() const { return m_song; }
    const QList<MediaItem> &albumTracklist() const { return m_albumTracklist; }
    const QList<MediaItem> &moreByArtist() const { return m_moreByArtist; }
    const QList<MediaItem> &artistAlbums() const { return m_artistAlbums; }
    const std::optional<MediaItem> &artist() const { return m_artist; }

    // {"song", "albumTracklist", "moreByArtist", "artistAlbums", "artist"?}
    Json toJson() const;
    static TrackBundle fromJson(const Json &json);

    bool operator==(const TrackBundle &) const = default;

private:
    MediaItem m_song;
    QList<MediaItem> m_albumTracklist;
    QList<MediaItem> m_moreByArtist;
    QList<MediaItem> m_artistAlbums;
    std::optional<MediaItem> m_artist;
};

class AlbumBundle {
public:
    AlbumBundle(MediaItem album, QList<MediaItem> tracklist, std::optional<MediaItem> artist = std::nullopt);

    const MediaItem &album() const { return m_album; }
    const QList<MediaItem> &tracklist() const { return m_tracklist; }
    const std::optional<MediaItem> &artist() const { return m_artist; }

    // {"album", "tracklist", "artist"?}
    Json toJson() const;
    static AlbumBundle fromJson(const Json &json);

    bool operator==(const AlbumBundle &) const = default;

private:
    MediaItem m_album;
    QList<MediaItem> m_tracklist;
    std::optional<MediaItem> m_artist;
};

class ArtistBundle {
public:
    ArtistBundle(MediaItem artist, std::optional<ArtistProfile> profile, QList<MediaItem> topSongs,
                 QList<MediaItem> albums, ArtistFacts facts = {});

    const MediaItem &artist() const { return m_artist; }
    const std::optional<ArtistProfile> &profile() const { return m_profile; }
    const QList<MediaItem> &topSongs() const { return m_topSongs; }
    const QList<MediaItem> &albums() const { return m_albums; }
    const ArtistFacts &facts() const { return m_facts; }

    // {"artist", "profile"?, "topSongs", "albums", "facts"? (only when not empty)}.
    // A stored "facts" that is not an object reads as the empty facts; one
    // whose "followersCount" is not a number fails the read.
    Json toJson() const;
    static ArtistBundle fromJson(const Json &json);

    bool operator==(const ArtistBundle &) const = default;

private:
    MediaItem m_artist;
    std::optional<ArtistProfile> m_profile;
    QList<MediaItem> m_topSongs;
    QList<MediaItem> m_albums;
    ArtistFacts m_facts;
};

class PodcastBundle {
public:
    PodcastBundle(MediaItem podcast, QList<MediaItem> relatedPodcasts, QList<MediaItem> episodes);

    const MediaItem &podcast() const { return m_podcast; }
    const QList<MediaItem> &relatedPodcasts() const { return m_relatedPodcasts; }
    const QList<MediaItem> &episodes() const { return m_episodes; }

    // {"podcast", "relatedPodcasts", "episodes"}
    Json toJson() const;
    static PodcastBundle fromJson(const Json &json);

    bool operator==(const PodcastBundle &) const = default;

private:
    MediaItem m_podcast;
    QList<MediaItem> m_relatedPodcasts;
    QList<MediaItem> m_episodes;
};

class SeriesBundle {
public:
    SeriesBundle(MediaItem series, QList<Season> seasons);

    const MediaItem &series() const { return m_series; }
    const QList<Season> &seasons() const { return m_seasons; }

    // {"series", "seasons"}; unlike the item lists, "seasons" is required and
    // every element must be a season object.
    Json toJson() const;
    static SeriesBundle fromJson(const Json &json);

    bool operator==(const SeriesBundle &) const = default;

private:
    MediaItem m_series;
    QList<Season> m_seasons;
};

} // namespace vel
