#pragma once
// The one record that stands for anything in the catalog: a song, an album, a
// film, a series, a podcast or an artist. Immutable: a changed item is a new item.

#include "core/models/content_rating.h"
#include "core/models/media_kind.h"
#include "core/models/media_source.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace vel {

class MediaItem {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString subtitle READ subtitle)
    Q_PROPERTY(vel::catalog::MediaKind kind READ kind)
    Q_PROPERTY(qint64 artSeed READ artSeed)
    Q_PROPERTY(vel::catalog::MediaShape shape READ shape)
    Q_PROPERTY(QVariant source READ qmlSource)
    Q_PROPERTY(QVariant genre READ qmlGenre)
    Q_PROPERTY(QVariant year READ qmlYear)
    Q_PROPERTY(QVariant rating READ qmlRating)
    Q_PROPERTY(QVariant artistId READ qmlArtistId)
    Q_PROPERTY(QVariant albumId READ qmlAlbumId)
    Q_PROPERTY(QVariant description READ qmlDescription)
    Q_PROPERTY(QStringList advisories READ advisories)
    Q_PROPERTY(QVariant trailerSource READ qmlTrailerSource)
    Q_PROPERTY(bool isExplicit READ isExplicit)
    Q_PROPERTY(QVariant artworkUrl READ qmlArtworkUrl)
    Q_PROPERTY(QVariant backdropUrl READ qmlBackdropUrl)
    Q_PROPERTY(QVariant contentRating READ qmlContentRating)
    Q_PROPERTY(QVariant artistName READ qmlArtistName)
    Q_PROPERTY(QVariant albumName READ qmlAlbumName)
    Q_PROPERTY(QVariant favoriteRefId READ qmlFavoriteRefId)
    Q_PROPERTY(QVariant views READ qmlViews)
    Q_PROPERTY(QVariant releasedAt READ qmlReleasedAt)
    Q_PROPERTY(bool isPodcastEpisode READ isPodcastEpisode)

public:
    // The optional fields, given by name:
    //   MediaItem(id, title, subtitle, MediaKind::Movie, seed, {.year = 2019, .rating = 7.5})
    // Members are in record order, which designated initializers must follow.
    struct Extras {
        std::optional<MediaSource> source;
        std::optional<QString> genre;
        std::optional<int> year;
        std::optional<double> rating;
        std::optional<QString> artistId;
        std::optional<QString> albumId;
        std::optional<QString> description;
        // The item's own advisory codes ("violence", "drug_use"), apart from the
        // rating's content advisory.
        QStringList advisories;
        std::optional<MediaSource> trailerSource;
        bool isExplicit = false;
        std::optional<QString> artworkUrl;
        std::optional<QString> backdropUrl;
        std::optional<ContentRating> contentRating;
        std::optional<QString> artistName;
        std::optional<QString> albumName;
        // Where the item is saved in the user's likes; the id serves when absent.
        std::optional<QString> favoriteRefId;
        std::optional<std::int64_t> views;
        std::optional<QDateTime> releasedAt;
        // A single episode of a podcast rather than the whole show.
        bool isPodcastEpisode = false;

        bool operator==(const Extras &) const = default;
    };

    // The fields copyWith() can replace; one left out keeps the current value.
    struct Changes {
        std::optional<MediaSource> source;
        std::optional<QString> artworkUrl;
        std::optional<QString> backdropUrl;
    };

    // Qt's variant machinery needs an empty value; it stands for no catalog entry.
    MediaItem() = default;
    MediaItem(QString id, QString title, QString subtitle, MediaKind kind, std::int64_t artSeed);
    MediaItem(QString id, QString title, QString subtitle, MediaKind kind, std::int64_t artSeed, Extras extras);

    const QString &id() const { return m_id; }
    const QString &title() const { return m_title; }
    // The secondary line under the title.
    const QString &subtitle() const { return m_subtitle; }
    MediaKind kind() const { return m_kind; }
    // Seeds the placeholder artwork.
    std::int64_t artSeed() const { return m_artSeed; }
    const std::optional<MediaSource> &source() const { return m.source; }
    const std::optional<QString> &genre() const { return m.genre; }
    const std::optional<int> &year() const { return m.year; }
    const std::optional<double> &rating() const { return m.rating; }
    const std::optional<QString> &artistId() const { return m.artistId; }
    const std::optional<QString> &albumId() const { return m.albumId; }
    const std::optional<QString> &description() const { return m.description; }
    const QStringList &advisories() const { return m.advisories; }
    const std::optional<MediaSource> &trailerSource() const { return m.trailerSource; }
    bool isExplicit() const { return m.isExplicit; }
    const std::optional<QString> &artworkUrl() const { return m.artworkUrl; }
    const std::optional<QString> &backdropUrl() const { return m.backdropUrl; }
    const std::optional<ContentRating> &contentRating() const { return m.contentRating; }
    const std::optional<QString> &artistName() const { return m.artistName; }
    const std::optional<QString> &albumName() const { return m.albumName; }
    const std::optional<QString> &favoriteRefId() const { return m.favoriteRefId; }
    const std::optional<std::int64_t> &views() const { return m.views; }
    const std::optional<QDateTime> &releasedAt() const { return m.releasedAt; }
    bool isPodcastEpisode() const { return m.isPodcastEpisode; }

    MediaShape shape() const { return vel::shape(m_kind); }

    MediaItem copyWith(const Changes &changes) const;

    // Keys in field order; optional keys only when present, "advisories" only
    // when not empty, the two flags only when true.
    Json toJson() const;
    // toJson() without "source" (the trailer stays): for records that outlive the
    // signed, expiring playback addresses, such as the persisted queue.
    Json toJsonWithoutSource() const;
    // Throws JsonError when a required key is missing or null, "kind" names no
    // kind, a value has the wrong type or an address is not a URI. "releasedAt"
    // alone is lenient: anything but a parsable date-time text reads as none.
    static MediaItem fromJson(const Json &json);

    bool operator==(const MediaItem &) const = default;

private:
    Json write(bool withSource) const;

    QVariant qmlSource() const;
    QVariant qmlGenre() const;
    QVariant qmlYear() const;
    QVariant qmlRating() const;
    QVariant qmlArtistId() const;
    QVariant qmlAlbumId() const;
    QVariant qmlDescription() const;
    QVariant qmlTrailerSource() const;
    QVariant qmlArtworkUrl() const;
    QVariant qmlBackdropUrl() const;
    QVariant qmlContentRating() const;
    QVariant qmlArtistName() const;
    QVariant qmlAlbumName() const;
    QVariant qmlFavoriteRefId() const;
    QVariant qmlViews() const;
    QVariant qmlReleasedAt() const;

    QString m_id;
    QString m_title;
    QString m_subtitle;
    MediaKind m_kind = MediaKind::Song;
    std::int64_t m_artSeed = 0;
    Extras m;
};

size_t qHash(const MediaItem &value, size_t seed = 0) noexcept;
void to_json(Json &json, const MediaItem &value);

} // namespace vel
