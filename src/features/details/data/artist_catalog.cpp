/*
 * Translates catalog types and sorts to their wire strings and produces pages of an artist's
 * releases, either parsed from a JSON answer or cut from a list in memory. Both ways fill an
 * ArtistCatalogPage, which derives its page count from the stored total and page size. For sample
 * data, demoArtistCatalog() gathers the releases and pageArtistCatalog() counts, filters, sorts
 * and cuts them, in that order. Counting comes before filtering so that the counts do not depend
 * on the chosen type.
 */
#include "features/details/data/artist_catalog.h"

#include "core/data/demo_catalog.h"

#include "features/home/content_item_mapper.h"

#include <QDate>

#include <algorithm>
#include <array>

namespace vel {

namespace {
// A new type has to be added here too, or its count is neither parsed nor computed.
constexpr std::array kAllTypes = {ArtistCatalogType::All, ArtistCatalogType::Track, ArtistCatalogType::Album,
                                  ArtistCatalogType::Movie, ArtistCatalogType::Series};

// A number truncated, the default when absent or null, JsonError otherwise.
int catalogInt(const Json &object, const char *key, int fallback) {
    // Read as a double so that a fractional number is accepted: 24.7 becomes 24.
    const auto value = json::optional<double>(object, key);
    return value ? truncatedInt(*value) : fallback;
}
} // namespace

QString artistCatalogTypeWire(ArtistCatalogType type) {
    switch (type) {
    case ArtistCatalogType::All: return QStringLiteral("all");
    case ArtistCatalogType::Track: return QStringLiteral("track");
    case ArtistCatalogType::Album: return QStringLiteral("album");
    case ArtistCatalogType::Movie: return QStringLiteral("movie");
    case ArtistCatalogType::Series: return QStringLiteral("series");
    }
    // Reached only by a value outside the enumerators; it then counts as All.
    return QStringLiteral("all");
}

QString artistCatalogSortWire(ArtistCatalogSort sort) {
    switch (sort) {
    case ArtistCatalogSort::Popular: return QStringLiteral("popular");
    case ArtistCatalogSort::Newest: return QStringLiteral("newest");
    case ArtistCatalogSort::Oldest: return QStringLiteral("oldest");
    case ArtistCatalogSort::Title: return QStringLiteral("title");
    }
    return QStringLiteral("popular");
}

bool artistCatalogTypeMatches(ArtistCatalogType type, const MediaItem &item) {
    switch (type) {
    case ArtistCatalogType::All: return true;
    case ArtistCatalogType::Track: return item.kind() == MediaKind::Song;
    case ArtistCatalogType::Album: return item.kind() == MediaKind::Album;
    case ArtistCatalogType::Movie: return item.kind() == MediaKind::Movie;
    case ArtistCatalogType::Series: return item.kind() == MediaKind::Series;
    }
    return false;
}

int ArtistCatalogPage::pageCount() const {
    if (total <= 0 || pageSize <= 0) return 1;
    // The sum is widened first, so a total near the int limit cannot overflow. With 24 a page, 49
    // items give (49 + 23) / 24 = 3 pages and 48 give 71 / 24 = 2.
    return std::max(1, static_cast<int>((static_cast<qint64>(total) + pageSize - 1) / pageSize));
}

int ArtistCatalogPage::allCount() const {
    qint64 sum = 0;
    for (int count : counts) sum += count;
    // Summed in 64 bits and clamped, so that large counts from an answer cannot wrap around to a
    // negative number.
    return static_cast<int>(std::clamp<qint64>(sum, INT_MIN, INT_MAX));
}

ArtistCatalogPage ArtistCatalogPage::fromJson(const Json &json) {
    if (!json.is_object()) json::throwWrongType("(record)", "object", json);
    ArtistCatalogPage page;
    page.items = mediaItemListFromJson(jsonField(json, "items"));
    page.page = catalogInt(json, "page", 1);
    page.pageSize = catalogInt(json, "page_size", kDefaultPageSize);
    page.total = catalogInt(json, "total", 0);
    // Missing counts, or counts that are not an object, leave the map empty without an error. Keys
    // other than the known wire names are ignored.
    if (const Json &counts = jsonField(json, "counts"); counts.is_object())
        for (ArtistCatalogType type : kAllTypes)
            if (const Json &n = jsonField(counts, json::toStd(artistCatalogTypeWire(type)).c_str()); n.is_number())
                page.counts.insert(type, truncatedInt(n.get<double>()));
    return page;
}

ArtistCatalogPage pageArtistCatalog(const QList<MediaItem> &items, int page, int pageSize, ArtistCatalogSort sort,
                                    ArtistCatalogType type) {
    ArtistCatalogPage result;
    result.page = page;
    result.pageSize = pageSize;
    for (ArtistCatalogType t : kAllTypes) {
        // An entry for All would make allCount() count each matching item twice.
        if (t == ArtistCatalogType::All) continue;
        const auto n = std::count_if(items.cbegin(), items.cend(),
                                     [t](const MediaItem &i) { return artistCatalogTypeMatches(t, i); });
        // A type without items gets no entry, so a reader of the map has to take a missing key as
        // zero.
        if (n > 0) result.counts.insert(t, static_cast<int>(n));
    }
    QList<MediaItem> kept;
    for (const MediaItem &item : items)
        if (artistCatalogTypeMatches(type, item)) kept.push_back(item);
    // Taken before the cut, so pageCount() covers the whole filtered list and not just this page.
    result.total = static_cast<int>(kept.size());

    const auto dateOr = [](const MediaItem &item, const QDateTime &fallback) {
        return item.releasedAt() ? *item.releasedAt() : fallback;
    };
    // Qt's default calendar has no year 0, so the check falls back to year -1.
    const QDateTime earliest(QDate(0, 1, 1).isValid() ? QDate(0, 1, 1) : QDate(-1, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime latest(QDate(9999, 1, 1), QTime(0, 0), Qt::UTC);
    switch (sort) {
    case ArtistCatalogSort::Popular:
        // Missing views count as 0, and the stable sort leaves ties in list order.
        std::stable_sort(kept.begin(), kept.end(), [](const MediaItem &a, const MediaItem &b) {
            return a.views().value_or(0) > b.views().value_or(0);
        });
        break;
    case ArtistCatalogSort::Newest:
        std::stable_sort(kept.begin(), kept.end(), [&](const MediaItem &a, const MediaItem &b) {
            return dateOr(a, earliest) > dateOr(b, earliest);
        });
        break;
    case ArtistCatalogSort::Oldest:
        std::stable_sort(kept.begin(), kept.end(), [&](const MediaItem &a, const MediaItem &b) {
            return dateOr(a, latest) < dateOr(b, latest);
        });
        break;
    case ArtistCatalogSort::Title:
        std::stable_sort(kept.begin(), kept.end(),
                         [](const MediaItem &a, const MediaItem &b) { return a.title() < b.title(); });
        break;
    }

    // The counts and the total are already set, so an empty page still reports them.
    if (page < 1 || pageSize < 1) return result;
    // Page 3 of 50 items at 24 a page starts at 48 and ends at min(50, 72) = 50, giving two items.
    // A start past the end leaves the page empty.
    const qint64 start = static_cast<qint64>(pageSize) * (page - 1);
    if (start < kept.size()) {
        const qint64 end = std::min<qint64>(kept.size(), start + pageSize);
        result.items = kept.mid(start, end - start);
    }
    return result;
}

QList<MediaItem> demoArtistCatalog(const QString &artistId) {
    // Kaveh Sun scored two films and a series, one film and the series rated
    // for grown-ups only by their advisories.
    static const QHash<QString, QStringList> screenCredits{
        {QStringLiteral("ar3"), {QStringLiteral("mv3"), QStringLiteral("mv5"), QStringLiteral("sr3")}},
    };
    // Without a profile the answer is empty, even for an artist listed in the screen credits.
    const auto profile = demoArtistProfiles().constFind(artistId);
    if (profile == demoArtistProfiles().cend()) return {};
    const QStringList ids = profile->topSongIds() + profile->albumIds() + screenCredits.value(artistId);
    QList<MediaItem> out;
    // The order of the ids is kept, and an id missing from the catalog is skipped.
    for (const QString &id : ids)
        if (const auto it = demoCatalogById().constFind(id); it != demoCatalogById().cend()) out.push_back(*it);
    return out;
}

} // namespace vel
