/*
 * Turns the service's home answer into a HomeFeed and keeps the last one together with the scope
 * it was requested under. fetchHomeFeed() decides between the kept feed and a request,
 * fetchHomeFeedRaw() makes the request and does the keeping, and peekHomeFeed() hands the kept
 * feed out only while its scope is current. The rest holds the app's single repository, warms it
 * ahead of the page, and maps home routes and "See All" sections.
 */
#include "features/home/remote_home_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/utils/async.h"
#include "features/home/content_item_mapper.h"
#include "features/home/viewing_scope.h"

#include <QUrl>

namespace vel {

namespace {


// Null passes and later counts as an empty list; any other value that is not an array is a
// malformed answer and throws.
void homeRequireList(const Json &value, const char *key) {
    if (!value.is_null() && !value.is_array()) json::throwWrongType(key, "array", value);
}

} // namespace

RemoteHomeRepository::RemoteHomeRepository(ApiClient &client, ScopeFn scope)
    : m_client(client), m_scope(scope ? std::move(scope) : ScopeFn(&viewingScopeKey)) {}

// Strict about the outer shape and lenient inside it: a section that is not an object is skipped,
// one left without items is dropped, and a missing id or title becomes an empty string. History
// and trending are left empty.
HomeFeed RemoteHomeRepository::feedFromJson(const Json &answer) {
    if (!answer.is_object()) json::throwWrongType("feed", "object", answer);
    const Json &sliders = jsonField(answer, "sliders");
    const Json &sections = jsonField(answer, "sections");
    homeRequireList(sliders, "sliders");
    homeRequireList(sections, "sections");

    QList<SliderItem> slides;
    for (const MediaItem &item : mediaItemListFromJson(sliders))
        slides.push_back(SliderItem(QStringLiteral("FEATURED"), item.title(), item.subtitle(), item.artSeed(),
                                    item.id(), item));
    QList<MediaSection> rows;
    if (sections.is_array()) {
        for (const Json &section : sections) {
            if (!section.is_object()) continue;
            const QString id = json::optional<QString>(section, "id").value_or(QString());
            const QString title = json::optional<QString>(section, "title").value_or(QString());
            QList<MediaItem> items = mediaItemListFromJson(jsonField(section, "items"));
            if (!items.isEmpty()) rows.push_back(MediaSection(id, title, std::move(items)));
        }
    }
    QList<MediaItem> featured;
    if (const Json &f = jsonField(answer, "featured"); f.is_object()) featured.push_back(mediaItemFromJson(f));
    return HomeFeed(std::move(slides), std::move(rows), {}, std::move(featured), {});
}

QCoro::Task<HomeFeed> RemoteHomeRepository::fetchHomeFeed(bool forceRefresh) {
    if (!forceRefresh) {
        if (auto kept = peekHomeFeed()) co_return std::move(*kept);
    }
    // Taken before the request, so it belongs to the scope in force at that moment even if the
    // profile changes during the wait. Without forceRefresh it is empty here, as a kept feed would
    // already have been returned, and a network failure is then rethrown.
    std::optional<HomeFeed> fallback = peekHomeFeed();
    try {
        HomeFeed feed = co_await fetchHomeFeedRaw();
        co_return feed;
    } catch (const NetworkException &) {
        if (!fallback) throw;
    }
    co_return std::move(*fallback);
}

QCoro::Task<HomeFeed> RemoteHomeRepository::fetchHomeFeedRaw() {
    const QString scope = m_scope();
    const Json answer = co_await m_client.get(QStringLiteral("/feed/home"));
    HomeFeed feed = feedFromJson(answer);
    // If the user switches profile while the request runs, the two keys differ and the answer is
    // returned but not kept. Feed and scope are set together, so the kept pair always matches. A
    // failed request or parse never gets here and leaves the earlier pair in place.
    if (m_scope() == scope) {
        m_lastFeed = feed;
        m_lastScope = scope;
    }
    co_return feed;
}

std::optional<HomeFeed> RemoteHomeRepository::peekHomeFeed() const {
    if (!m_lastFeed || m_lastScope != m_scope()) return std::nullopt;
    return m_lastFeed;
}

namespace {
std::unique_ptr<RemoteHomeRepository> &homeSlot() {
    static std::unique_ptr<RemoteHomeRepository> slot;
    return slot;
}
} // namespace

RemoteHomeRepository *appHomeRepository() {
    return homeSlot().get();
}

QCoro::Task<> initAppHomeRepository() {
    // The instance is never replaced, because appHomeRepository() hands out raw pointers that
    // pages hold on to.
    if (!homeSlot()) homeSlot() = std::make_unique<RemoteHomeRepository>(appApiClient());
    co_return;
}

bool isHomeLocation(const std::optional<QString> &route) {
    if (!route) return false;
    if (route->isEmpty()) return true;
    // Only the path decides: "/?tab=1" and "?tab=1" are home, "/explore" is not.
    const QUrl url(*route, QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString path = url.path();
    return path.isEmpty() || path == QLatin1String("/");
}

void prefetchHomeFeed() {
    RemoteHomeRepository *repository = appHomeRepository();
    if (!repository) return;
    // The repository is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with the lambda when this function returns, before the
    // request ends.
    auto quiet = [](RemoteHomeRepository *r) -> QCoro::Task<> {
        try {
            (void)co_await r->fetchHomeFeed(false);
        } catch (...) {
            // The home page's own load reports failures; a prefetch only warms.
        }
    };
    fireAndForget(quiet(repository), QStringLiteral("[home] prefetch: "));
}

ExploreResultsFilter seeAllFilterForSection(const QString &sectionId, std::optional<MediaKind> firstItemKind) {
    // Used when no row matches, or when the row names no tab. "following_new" has no row, so a
    // first item of kind Album opens "albums"; "iranian_movies" with a first item of kind Series
    // opens "series" with country "iran". No kind at all gives "tracks".
    QString fallback = QStringLiteral("tracks");
    if (firstItemKind) {
        switch (*firstItemKind) {
        case MediaKind::Song: fallback = QStringLiteral("tracks"); break;
        case MediaKind::Album: fallback = QStringLiteral("albums"); break;
        case MediaKind::Movie: fallback = QStringLiteral("movies"); break;
        case MediaKind::Series: fallback = QStringLiteral("series"); break;
        case MediaKind::Artist: fallback = QStringLiteral("artists"); break;
        case MediaKind::Podcast: fallback = QStringLiteral("podcasts"); break;
        }
    }
    struct Row {
        const char *id;
        const char *tab; // null: the fallback tab
        const char *sort;
        const char *country;
    };
    static constexpr Row kRows[] = {
        {"iranian_movies", nullptr, nullptr, "iran"},
        {"foreign_movies", "movies", nullptr, "foreign"},
        {"iranian_series", "series", "updated", "iran"},
        {"foreign_series", "series", "updated", "foreign"},
        {"imdb_top250", "movies", "imdb_rank", nullptr},
        {"weekly_most_viewed", "movies", "weekly_views", nullptr},
        {"trending_movies_series", "movies", "engagement", nullptr},
        {"trending_music", "tracks", "engagement", nullptr},
        {"latest_tracks", "tracks", "newest", nullptr},
        {"latest_albums", "albums", "newest", nullptr},
    };
    for (const Row &row : kRows) {
        if (sectionId != QLatin1String(row.id)) continue;
        ExploreResultsFilter f = ExploreResultsFilter::forTab(row.tab ? QString::fromLatin1(row.tab) : fallback);
        // A null sort or country leaves whatever forTab() set.
        if (row.sort) f.sort = QString::fromLatin1(row.sort);
        if (row.country) f.fCountry = QString::fromLatin1(row.country);
        return f;
    }
    return ExploreResultsFilter::forTab(fallback);
}

} // namespace vel
