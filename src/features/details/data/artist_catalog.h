#pragma once
// The vocabulary of an artist's "All releases": the types and sorts with
// their wire values, one page as the service answers it, and the in-memory
// paging of the sample source.

#include "core/models/media_item.h"
#include "core/utils/json.h"

#include <QList>
#include <QMap>
#include <QString>

namespace vel {

enum class ArtistCatalogType { All, Track, Album, Movie, Series };
enum class ArtistCatalogSort { Popular, Newest, Oldest, Title };

// "all", "track", "album", "movie", "series": sent as "type" and the keys of
// the answer's "counts".
QString artistCatalogTypeWire(ArtistCatalogType type);
// "popular", "newest", "oldest", "title": sent as "sort".
QString artistCatalogSortWire(ArtistCatalogSort sort);
// All matches every item; track matches songs; the others their own kind.
bool artistCatalogTypeMatches(ArtistCatalogType type, const MediaItem &item);

class ArtistCatalogPage {
public:
    static constexpr int kDefaultPageSize = 24;

    QList<MediaItem> items;
    int page = 1;
    int pageSize = kDefaultPageSize;
    int total = 0;
    QMap<ArtistCatalogType, int> counts;

    // total ÷ pageSize rounded up, at least 1 (also when either is not positive).
    int pageCount() const;
    // The sum of the counts.
    int allCount() const;

    // Throws JsonError when "items", "page", "page_size" or "total" holds a
    // value of the wrong type; non-numeric counts are skipped.
    static ArtistCatalogPage fromJson(const Json &json);

    bool operator==(const ArtistCatalogPage &) const = default;
};

// Counts over every item, then the items of `type` sorted and cut to the
// page. A page below 1 or a page size below 1 gives an empty page.
ArtistCatalogPage pageArtistCatalog(const QList<MediaItem> &items, int page, int pageSize,
                                    ArtistCatalogSort sort, ArtistCatalogType type);

// Everything a sample artist with a profile released: the popular songs,
// the albums, then the films and series the artist scored; empty for others.
QList<MediaItem> demoArtistCatalog(const QString &artistId);

} // namespace vel
