/*
 * Answers a search one page at a time, from the sample catalog or from the service's "/search".
 * The sample path goes through searchNow, which filters, sorts and only then slices, while the
 * "you" tab branches off to its own bucketed merge. The remote path turns the filter into a query
 * string, awaits one GET and reads the JSON into the same page type. One process-wide slot holds
 * the installed repository, and searchResultsRepository() falls back to a static sample one while
 * that slot is empty.
 */
#include "features/explore/search_results_repository.h"

#include "core/data/demo_catalog.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/utils/text_hash.h"
#include "features/home/content_item_mapper.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vel {

namespace {

// A tab missing from the table is no error: it gives nullopt, which searchNow hands on to
// searchableItems.
std::optional<MediaKind> searchKindForTab(const QString &tab) {
    static const QHash<QString, MediaKind> kTabs = {
        {QStringLiteral("tracks"), MediaKind::Song},    {QStringLiteral("albums"), MediaKind::Album},
        {QStringLiteral("movies"), MediaKind::Movie},   {QStringLiteral("series"), MediaKind::Series},
        {QStringLiteral("artists"), MediaKind::Artist}, {QStringLiteral("podcasts"), MediaKind::Podcast},
    };
    const auto it = kTabs.constFind(tab);
    if (it == kTabs.cend()) return std::nullopt;
    return *it;
}

// Matches part of the genre without regard to case, so "rock" keeps "Indie Rock". No facet, or an
// empty one, keeps the whole list; an item without a genre counts as empty text and drops out
// under a non-empty facet.
QList<MediaItem> searchKeepGenre(const QList<MediaItem> &items, const std::optional<QString> &facet) {
    if (!facet || facet->isEmpty()) return items;
    const QString wanted = facet->toLower();
    QList<MediaItem> out;
    for (const MediaItem &item : items)
        if (item.genre().value_or(QString()).toLower().contains(wanted)) out.push_back(item);
    return out;
}

// Positions matter: searchYou uses them as bucket numbers, and its "% 4" and its list 0 to 3 rely
// on exactly four entries here.
const QStringList &searchYouBuckets() {
    static const QStringList kBuckets = {QStringLiteral("recent"), QStringLiteral("saved"), QStringLiteral("played"),
                                         QStringLiteral("recommended")};
    return kBuckets;
}

// Deals the matching items into buckets by a hash of their id, then merges the buckets in turns.
// The bucket depends on the id and not on the query, so an item keeps its source from one search
// to the next.
SearchResultsPage searchYou(const ExploreResultsFilter &filter, int page, int pageSize) {
    constexpr int kPerBucket = 10;
    QList<QList<MediaItem>> buckets(searchYouBuckets().size());
    for (const MediaItem &item : exploreItems(std::nullopt, filter.q)) {
        // A C++ remainder takes the sign of its left operand: -7 % 4 is -3, which is no index,
        // while 7 % 4 is 3. Hence the absolute value first.
        const auto index = static_cast<qsizetype>(std::llabs(stableTextHash(item.id())) % 4);
        // Items beyond the tenth of a bucket are dropped here, so the total below is at most 40,
        // or 10 when one bucket is chosen.
        if (buckets[index].size() < kPerBucket) buckets[index].push_back(item);
    }
    QList<qsizetype> used;
    // An unknown recency word gives -1 and so selects all four buckets, just as no choice does.
    const qsizetype only = filter.fRecency ? searchYouBuckets().indexOf(*filter.fRecency) : -1;
    if (only >= 0) used = {only};
    else used = {0, 1, 2, 3};

    QList<MediaItem> merged;
    QHash<QString, QString> sourceOf;
    // Takes one item from each bucket per round: with A and B in the first and C in the second,
    // the order is A, C, B.
    for (int position = 0; position < kPerBucket; ++position) {
        for (const qsizetype b : used) {
            if (position >= buckets[b].size()) continue;
            const MediaItem &item = buckets[b][position];
            if (sourceOf.contains(item.id())) continue;
            sourceOf.insert(item.id(), searchYouBuckets()[b]);
            merged.push_back(item);
        }
    }
    SearchResultsPage result;
    result.items = SearchResultsRepository::slice(merged, page, pageSize);
    result.total = static_cast<int>(merged.size());
    result.page = page;
    result.pageSize = pageSize;
    result.availableSorts = {QStringLiteral("relevance")};
    // Only the items of this page are named here, although the total counts the whole merge.
    for (const MediaItem &item : result.items) result.youSources.insert(item.id(), sourceOf.value(item.id()));
    return result;
}


} // namespace

QStringList SearchResultsRepository::sortsForTab(const QString &tab) {
    if (tab == QLatin1String("artists") || tab == QLatin1String("podcasts") || tab == QLatin1String("you"))
        return {QStringLiteral("relevance")};
    return ExploreResultsFilter::sortKeys();
}

QList<MediaItem> SearchResultsRepository::slice(const QList<MediaItem> &items, int page, int pageSize) {
    // Widened to 64 bits before multiplying, as the product of two large ints could overflow. Page
    // 0 gives a negative start and therefore an empty list.
    const qint64 start = qint64(pageSize) * (qint64(page) - 1);
    if (pageSize < 1 || start < 0 || start >= items.size()) return {};
    // The last page may be short: of 45 items at 20 a page, page 3 starts at 40 and ends at 45,
    // not 60, giving 5 items.
    const qint64 end = std::min<qint64>(qint64(page) * pageSize, items.size());
    return items.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start));
}

SearchResultsPage SearchResultsRepository::searchNow(const ExploreResultsFilter &filter, int page, int pageSize) {
    if (filter.tab == QLatin1String("you")) return searchYou(filter, page, pageSize);
    const QStringList sorts = sortsForTab(filter.tab);
    QList<MediaItem> items = searchableItems(searchKindForTab(filter.tab), filter.q);
    // Both facets test the genre, one after the other, so an item must contain the two words to
    // stay.
    items = searchKeepGenre(items, filter.fGenre);
    // The sample items carry no mood; their genre stands in for it.
    items = searchKeepGenre(items, filter.fMood);

    // A sort the tab does not offer falls back to "relevance", which leaves the order of
    // searchableItems as it is.
    const QString sort = filter.sort && sorts.contains(*filter.sort) ? *filter.sort : QStringLiteral("relevance");
    if (sort == QLatin1String("popular") || sort == QLatin1String("most_viewed")) {
        // The stable sort keeps items of equal rating in their incoming order, so pages cut from
        // separate calls fit together. A missing rating counts as 0.
        std::stable_sort(items.begin(), items.end(), [](const MediaItem &a, const MediaItem &b) {
            return a.rating().value_or(0) > b.rating().value_or(0);
        });
    } else if (sort == QLatin1String("newest")) {
        std::stable_sort(items.begin(), items.end(),
                         [](const MediaItem &a, const MediaItem &b) { return a.year().value_or(0) > b.year().value_or(0); });
    }
    SearchResultsPage result;
    // Counted after the filters but before the slice, so it covers all pages.
    result.total = static_cast<int>(items.size());
    result.items = slice(items, page, pageSize);
    result.page = page;
    result.pageSize = pageSize;
    result.availableSorts = sorts;
    return result;
}

// The filter is taken by value because the coroutine reads it after the delay, when a caller's own
// object may be gone.
QCoro::Task<SearchResultsPage> SearchResultsRepository::search(ExploreResultsFilter filter, int page, int pageSize) {
    co_await delay(m_scheduler, kLatency);
    co_return searchNow(filter, page, pageSize);
}

QString RemoteSearchResultsRepository::pathFor(const ExploreResultsFilter &filter, int page, int pageSize) {
    QueryPairs query;
    query.append({QStringLiteral("tab"), filter.tab});
    query.append({QStringLiteral("q"), filter.q.trimmed()});
    // Unlike the location, the request names "relevance" when it is chosen.
    if (filter.sort) query.append({QStringLiteral("sort"), *filter.sort});
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("page_size"), QString::number(pageSize)});
    // Pointers to the filter's own fields spare copying them. The array also fixes the order of
    // the facets in the query.
    const std::pair<const char *, const std::optional<QString> *> facets[] = {
        {"f_genre", &filter.fGenre},          {"f_mood", &filter.fMood},          {"f_country", &filter.fCountry},
        {"f_artist", &filter.fArtist},        {"f_year", &filter.fYear},          {"f_rating_min", &filter.fRatingMin},
        {"f_rating_max", &filter.fRatingMax}, {"f_language", &filter.fLanguage}, {"f_recency", &filter.fRecency},
    };
    for (const auto &[key, value] : facets)
        if (*value) query.append({QString::fromLatin1(key), **value});
    // formEncodeQuery leaves out the empty values: no "q" for a blank query.
    return QStringLiteral("/search?") + formEncodeQuery(query);
}

SearchResultsPage RemoteSearchResultsRepository::pageFromJson(const Json &answer, int page, int pageSize) {
    SearchResultsPage result;
    const Json &items = jsonField(answer, "items");
    // A null passes and leaves the page without items; another type that is not an array is an
    // error.
    if (!items.is_null() && !items.is_array()) json::throwWrongType("items", "array", items);
    if (items.is_array()) {
        result.items.reserve(static_cast<qsizetype>(items.size()));
        for (const Json &element : items) {
            if (!element.is_object()) continue;
            MediaItem item = mediaItemFromJson(element);
            const Json &id = jsonField(element, "id");
            const Json &source = jsonField(element, "you_source");
            // The source is recorded only when it and the id are both text; the item itself is
            // added either way.
            if (id.is_string() && source.is_string())
                result.youSources.insert(json::toQString(id.get<std::string>()), json::toQString(source.get<std::string>()));
            result.items.push_back(std::move(item));
        }
    }
    const auto total = json::optional<double>(answer, "total");
    const auto answeredPage = json::optional<double>(answer, "page");
    const auto answeredSize = json::optional<double>(answer, "page_size");
    // The fallback counts the items kept, not the elements received: three elements of which one
    // is no object give 2.
    result.total = total ? truncatedInt(*total) : static_cast<int>(result.items.size());
    // The page and size stated in the answer win over those requested.
    result.page = answeredPage ? truncatedInt(*answeredPage) : page;
    result.pageSize = answeredSize ? truncatedInt(*answeredSize) : pageSize;
    const Json &meta = jsonField(answer, "meta");
    if (!meta.is_null() && !meta.is_object()) json::throwWrongType("meta", "object", meta);
    if (meta.is_object()) {
        const Json &sorts = jsonField(meta, "available_sorts");
        if (!sorts.is_null() && !sorts.is_array()) json::throwWrongType("available_sorts", "array", sorts);
        if (sorts.is_array())
            for (const Json &sort : sorts)
                if (sort.is_string()) result.availableSorts.push_back(json::toQString(sort.get<std::string>()));
    }
    // Also covers a list that is present but empty or holds no text, so the sorts never come back
    // empty.
    if (result.availableSorts.isEmpty()) result.availableSorts = {QStringLiteral("relevance")};
    return result;
}

QCoro::Task<SearchResultsPage> RemoteSearchResultsRepository::search(ExploreResultsFilter filter, int page,
                                                                     int pageSize) {
    // The page and size serve twice: in the request, and as the fallback when the answer leaves
    // them out.
    const Json answer = co_await m_client.get(pathFor(filter, page, pageSize), true, kTimeout);
    co_return pageFromJson(answer, page, pageSize);
}

namespace {
// A static inside a function is built at first use, so the slot does not depend on the
// initialization order of other files.
std::unique_ptr<SearchResultsRepository> &searchSlot() {
    static std::unique_ptr<SearchResultsRepository> slot;
    return slot;
}
} // namespace

SearchResultsRepository *appSearchResultsRepository() {
    return searchSlot().get();
}

// Replacing a repository destroys the earlier one, so pointers and references to it must not be
// used afterwards, nor may a search on it still be running.
void installAppSearchResultsRepository(std::unique_ptr<SearchResultsRepository> repository) {
    searchSlot() = std::move(repository);
}

QCoro::Task<> initAppSearchResultsRepository() {
    // A repository already in the slot is kept, so one installed beforehand wins and a second call
    // changes nothing.
    if (!searchSlot()) searchSlot() = std::make_unique<RemoteSearchResultsRepository>(appApiClient());
    co_return;
}

// The choice is made at each call; a reference kept from before the installation still leads to
// the sample.
SearchResultsRepository &searchResultsRepository() {
    static SearchResultsRepository sample;
    return searchSlot() ? *searchSlot() : sample;
}

} // namespace vel
