#pragma once
// The built-in sample catalog: songs with albums and artists, films, series
// with seasons, podcasts, a home feed and generated filler for explore and
// search. Every page and the player work from it when no service is installed.
// Each collection is built once, on first use, and never changes.

#include "core/models/artist_profile.h"
#include "core/models/home_feed.h"
#include "core/models/media_item.h"
#include "core/models/series_models.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vel {

// The sample home feed: three slides, ten sections, three continue-watching
// entries, the featured series and the trending film.
const HomeFeed &demoHomeFeed();

// The podcasts and the six artists, which no feed shows.
const QList<MediaItem> &demoCatalogOnlyItems();

// Sixty generated items, twelve of each kind but album, for explore and search
// to page through.
const QList<MediaItem> &exploreFillerItems();

// Every sample item except albums and the feed's continue-watching entries,
// each id once, in catalog order.
const QList<MediaItem> &allCatalogItems();

// The album items, "al1" to "al6".
const QList<MediaItem> &demoAlbumItems();

// allCatalogItems and demoAlbumItems by id.
const QHash<QString, MediaItem> &demoCatalogById();

// Album id → its track ids, in catalog order.
const QHash<QString, AlbumDetail> &demoAlbumDetails();

// Artist id → profile, for the artists that have a biography.
const QHash<QString, ArtistProfile> &demoArtistProfiles();

// Series id → seasons and episodes; only "sr1" has them.
const QHash<QString, SeriesDetail> &demoSeriesDetails();

// The items of allCatalogItems of `kind` (any kind when none) whose title or
// subtitle contains the trimmed query, ignoring case; an empty or blank query
// matches everything.
QList<MediaItem> exploreItems(std::optional<MediaKind> kind, const QString &query);

// What the service's search looks through: exploreItems, then, for any kind
// or albums, the albums matched the same way (by title or artist).
QList<MediaItem> searchableItems(std::optional<MediaKind> kind, const QString &query);

} // namespace vel
