/*
 * Supplies the explore rails, either built from the sample catalog or read from the API's JSON.
 * The base class builds them after a delay, caches them per sign-in state and then adds the rail
 * of followed artists to its own result. The remote class asks the API on each fetch instead.
 * exploreRepository() chooses between them: the installed remote one, or a static sample until
 * initAppExploreRepository() has run.
 */
#include "features/explore/explore_repository.h"

#include "core/cache/app_cache.h"
#include "core/data/demo_catalog.h"
#include "features/follows/demo_follows_repository.h"
#include "core/data/offline_miss.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/sync/connectivity.h"
#include "features/explore/search_facets_repository.h"
#include "features/home/content_item_mapper.h"

#include <algorithm>
#include <memory>

namespace vel {

namespace {

// Only the rails leave these items out; genreCategories() counts the full catalog, so a genre
// chip's count can include items that no rail shows.
QList<MediaItem> catalogWithoutFiller() {
    QList<MediaItem> out;
    for (const MediaItem &item : allCatalogItems())
        if (!item.id().startsWith(QLatin1Char('x'))) out.push_back(item);
    return out;
}

QList<Rail> buildRailsNow(bool authenticated) {
    const QList<MediaItem> catalog = catalogWithoutFiller();
    QList<Rail> rails;
    rails.push_back({QStringLiteral("trending"), QStringLiteral("Trending Now"), RailLayout::Rail,
                     catalog.mid(0, ExploreRepository::kRailItems), {}});

    QList<MediaItem> popular = catalog;
    // Rated items come before unrated ones, then the higher rating wins. The id settles ties,
    // since std::sort does not keep equal items in order: b with 8.1, c without a rating and a
    // with 8.1 become a, b, c.
    std::sort(popular.begin(), popular.end(), [](const MediaItem &a, const MediaItem &b) {
        if (a.rating().has_value() != b.rating().has_value()) return a.rating().has_value();
        if (a.rating() && *a.rating() != *b.rating()) return *a.rating() > *b.rating();
        return a.id() < b.id();
    });
    rails.push_back({QStringLiteral("popular_week"), QStringLiteral("Popular This Week"), RailLayout::Ranked,
                     popular.mid(0, ExploreRepository::kRailItems), {}});

    rails.push_back({QStringLiteral("moods"), QStringLiteral("Moods"), RailLayout::Chips, {},
                     {{QStringLiteral("chill"), QStringLiteral("Chill"), 24},
                      {QStringLiteral("energetic"), QStringLiteral("Energetic"), 19},
                      {QStringLiteral("romantic"), QStringLiteral("Romantic"), 15},
                      {QStringLiteral("dramatic"), QStringLiteral("Dramatic"), 11},
                      {QStringLiteral("workout"), QStringLiteral("Workout"), 8},
                      {QStringLiteral("focus"), QStringLiteral("Focus"), 6}}});

    QList<RailChipItem> genres;
    for (const GenreCategory &c : ExploreRepository::genreCategories().mid(0, 6)) genres.push_back({c.slug, c.name, c.count});
    rails.push_back({QStringLiteral("genres"), QStringLiteral("Genres"), RailLayout::Chips, {}, genres});

    // This rail makes the result depend on the sign-in state, which is why fetchRails() puts the
    // flag into its cache key.
    if (authenticated) {
        QList<MediaItem> history;
        for (const HistoryEntry &entry : demoHomeFeed().history()) history.push_back(entry.item());
        rails.push_back({QStringLiteral("recently_viewed"), QStringLiteral("Continue Watching"), RailLayout::List,
                         history, {}});
    }
    return rails;
}

// Both arguments are taken by value, so they live in the coroutine's frame and outlast the lambda
// that passed them. The scheduler behind the pointer must still exist until the delay ends.
QCoro::Task<QList<Rail>> loadRails(Scheduler *scheduler, bool authenticated) {
    co_await delay(*scheduler, ExploreRepository::kLatency);
    co_return ExploreRepository::sampleRails(authenticated);
}


} // namespace

ExploreRepository::ExploreRepository(ExploreRepositoryDependencies d)
    : m_cache(d.cache), m_connectivity(d.connectivity), m_scheduler(d.scheduler), m_preferences(d.preferences) {}

ExploreRepository::~ExploreRepository() = default;

QList<Rail> ExploreRepository::sampleRails(bool authenticated) {
    return buildRailsNow(authenticated);
}

QList<GenreCategory> ExploreRepository::genreCategories() {
    QStringList names;
    QHash<QString, int> counts;
    for (const MediaItem &item : allCatalogItems()) {
        if (!item.genre()) continue;
        // Checked before the count goes up, because ++ creates the entry; the other way round no
        // name would ever be listed. Rock, Jazz, Jazz, Pop gives Jazz 2, Pop 1, Rock 1 after
        // sorting, with equal counts ordered by name.
        if (!counts.contains(*item.genre())) names << *item.genre();
        ++counts[*item.genre()];
    }
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        if (counts[a] != counts[b]) return counts[a] > counts[b];
        return a < b;
    });
    QList<GenreCategory> out;
    for (const QString &name : names) out.push_back({name, genreSlug(name), counts[name]});
    return out;
}

QCoro::Task<QList<Rail>> ExploreRepository::fetchRails(bool authenticated) {
    AppCache &cache = m_cache ? *m_cache : appCache();
    ConnectivityStatus &connectivity = m_connectivity ? *m_connectivity : demoConnectivity();
    Scheduler *scheduler = m_scheduler ? m_scheduler : &systemScheduler();
    const QString key = QStringLiteral("rails#") + (authenticated ? QStringLiteral("true") : QStringLiteral("false"));
    // Being offline fails only when nothing is cached under this key; otherwise the call goes on
    // to the cache as usual.
    if (!connectivity.isOnline() && !cache.explore().peek(key)) throw OfflineMiss();
    QList<Rail> rails = co_await cache.explore().getAs<QList<Rail>>(
        key, [scheduler, authenticated] { return loadRails(scheduler, authenticated); });
    if (authenticated) {
        // Outside the cache: following an artist shows without a refresh.
        const FollowsFeed follows = DemoFollowsRepository(m_preferences).feed();
        // Added to this call's own list and not to the cached one, so repeated fetches don't pile
        // up copies of the rail. Without followed items there is no rail at all, rather than an
        // empty one.
        if (!follows.items.isEmpty())
            rails.push_back({QStringLiteral("following_new"), QStringLiteral("New from artists you follow"),
                             RailLayout::Rail, follows.items.mid(0, kRailItems), {}});
    }
    co_return rails;
}

// Drops the lists for both sign-in states, as they share this part of the cache.
void ExploreRepository::invalidateAll() {
    (m_cache ? *m_cache : appCache()).explore().clear();
}

// Strict about containers, lenient about entries: a rails or items field that is neither null nor
// an array throws, while a rail or chip that is not an object is skipped. Null rails give an empty
// list.
QList<Rail> RemoteExploreRepository::railsFromJson(const Json &answer) {
    QList<Rail> out;
    const Json &rails = jsonField(answer, "rails");
    if (!rails.is_null() && !rails.is_array()) json::throwWrongType("rails", "array", rails);
    if (!rails.is_array()) return out;
    for (const Json &r : rails) {
        if (!r.is_object()) continue;
        Rail rail;
        rail.key = json::optional<QString>(r, "key").value_or(QString());
        rail.title = json::optional<QString>(r, "title").value_or(QString());
        rail.layout = railLayoutFromName(json::optional<QString>(r, "layout").value_or(QString()));
        const Json &items = jsonField(r, "items");
        if (!items.is_null() && !items.is_array()) json::throwWrongType("items", "array", items);
        // The layout decides how items is read, as chips or as media items, so it has to be known
        // by now.
        if (rail.layout == RailLayout::Chips) {
            if (items.is_array()) {
                for (const Json &chip : items) {
                    if (!chip.is_object()) continue;
                    const auto count = json::optional<double>(chip, "count");
                    rail.chips.push_back({json::optional<QString>(chip, "slug").value_or(QString()),
                                          json::optional<QString>(chip, "title").value_or(QString()),
                                          count ? truncatedInt(*count) : 0});
                }
            }
        } else {
            rail.items = mediaItemListFromJson(items);
        }
        out.push_back(std::move(rail));
    }
    return out;
}

// The flag is not sent, and the explore cache is neither read nor filled here.
QCoro::Task<QList<Rail>> RemoteExploreRepository::fetchRails(bool /*authenticated*/) {
    const Json answer = co_await m_client.get(QStringLiteral("/explore/rails"));
    co_return railsFromJson(answer);
}

namespace {
std::unique_ptr<ExploreRepository> &exploreSlot() {
    static std::unique_ptr<ExploreRepository> slot;
    return slot;
}
} // namespace

// Null until the remote repository is installed, unlike exploreRepository(), which falls back to
// the sample.
ExploreRepository *appExploreRepository() {
    return exploreSlot().get();
}

// Fills the slot only once. A second call keeps the existing object, so references already handed
// out stay valid.
QCoro::Task<> initAppExploreRepository() {
    if (!exploreSlot()) exploreSlot() = std::make_unique<RemoteExploreRepository>(appApiClient());
    co_return;
}

// The choice is made on each call, but a caller that keeps the reference keeps that choice: one
// taken before the installation goes on using the sample.
ExploreRepository &exploreRepository() {
    static ExploreRepository sample;
    return exploreSlot() ? *exploreSlot() : sample;
}

} // namespace vel
