/*
 * Serves the sample home feed through the home cache. fetchHomeFeed takes the cached feed or loads
 * and stores a new one, and then adds the section of followed artists to the copy it returns. The
 * cache thus holds the plain feed, and the section is worked out again on every fetch.
 */
#include "features/home/demo_catalog_repository.h"

#include "core/cache/app_cache.h"
#include "core/data/demo_catalog.h"
#include "features/follows/demo_follows_repository.h"
#include "core/data/offline_miss.h"
#include "core/sync/connectivity.h"
#include "features/home/sync_service.h"

namespace vel {

DemoCatalogRepository::DemoCatalogRepository(Dependencies d)
    : m_cache(d.cache ? *d.cache : appCache()),
      m_connectivity(d.connectivity ? *d.connectivity : demoConnectivity()),
      m_scheduler(d.scheduler ? *d.scheduler : systemScheduler()),
      m_catalog(d.catalog ? *d.catalog : demoRemoteCatalog()), m_preferences(d.preferences) {}

// Defined here because the header only declares DemoFollowsRepository, and unique_ptr needs the
// complete type to delete it.
DemoCatalogRepository::~DemoCatalogRepository() = default;

QCoro::Task<HomeFeed> DemoCatalogRepository::fetchHomeFeed(bool forceRefresh) {
    const QString key = QString::fromLatin1(kHomeKey);
    std::optional<HomeFeed> feed = peekHomeFeed();
    if (!feed || (forceRefresh && m_connectivity.isOnline())) {
        // Reached offline only when nothing is cached, because a forced refresh needs a connection
        // to enter this block; offline with a cached feed, the force is ignored.
        if (!m_connectivity.isOnline()) throw OfflineMiss();
        HomeFeed fresh = co_await fetchHomeFeedRaw();
        // Stored before the section is added; otherwise each later fetch would append a second
        // one, and an unfollowed artist would stay visible.
        m_cache.home().put(key, std::any(fresh), m_catalog.version());
        feed = std::move(fresh);
    }
    co_return withFollowingSection(std::move(*feed));
}

QCoro::Task<HomeFeed> DemoCatalogRepository::fetchHomeFeedRaw() {
    // The wait runs on the given scheduler, so whoever supplies it controls the time.
    co_await delay(m_scheduler, kFeedDelay);
    co_return demoHomeFeed();
}

std::optional<HomeFeed> DemoCatalogRepository::peekHomeFeed() const {
    return m_cache.home().peekAs<HomeFeed>(QString::fromLatin1(kHomeKey));
}

HomeFeed DemoCatalogRepository::withFollowingSection(HomeFeed feed) {
    // Created at the first fetch and then kept, so follows held in memory would last between
    // fetches.
    if (!m_follows) m_follows = std::make_unique<DemoFollowsRepository>(m_preferences);
    const FollowsFeed follows = m_follows->feed();
    if (follows.items.isEmpty()) return feed;
    QList<MediaSection> sections = feed.sections();
    sections.push_back(MediaSection(QString::fromLatin1(kFollowingSectionId),
                                    QString::fromLatin1(kFollowingSectionTitle), follows.items));
    return HomeFeed(feed.sliders(), sections, feed.history(), feed.featured(), feed.trending());
}

DemoCatalogRepository &sampleCatalogRepository() {
    static DemoCatalogRepository *instance = new DemoCatalogRepository();
    return *instance;
}

} // namespace vel
