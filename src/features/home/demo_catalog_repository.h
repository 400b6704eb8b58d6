#pragma once
// The sample home-feed source. It answers from the home cache when it can, so
// a second opening of the home page is instant and works offline, and it adds
// the "new from artists you follow" section on top of the cached feed, so that
// following an artist shows at once without a refresh.

#include "core/models/home_feed.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vel {

class AppCache;
class ConnectivityStatus;
class DemoFollowsRepository;
class MutableRemoteCatalog;
class PreferencesStore;

// Each left empty is the process-wide one: appCache(), demoConnectivity(),
// systemScheduler(), demoRemoteCatalog(). Without preferences nothing counts
// as followed.
struct DemoCatalogDependencies {
    AppCache *cache = nullptr;
    ConnectivityStatus *connectivity = nullptr;
    Scheduler *scheduler = nullptr;
    MutableRemoteCatalog *catalog = nullptr;
    PreferencesStore *preferences = nullptr;
};

class DemoCatalogRepository {
public:
    static constexpr Millis kFeedDelay{900};
    static constexpr const char *kHomeKey = "home";
    static constexpr const char *kFollowingSectionId = "following_new";
    static constexpr const char *kFollowingSectionTitle = "New from artists you follow";

    using Dependencies = DemoCatalogDependencies;

    explicit DemoCatalogRepository(Dependencies dependencies = {});
    virtual ~DemoCatalogRepository();
    DemoCatalogRepository(const DemoCatalogRepository &) = delete;
    DemoCatalogRepository &operator=(const DemoCatalogRepository &) = delete;

    // The cached feed, stale or not; a fresh one (stored with the catalog
    // version) when nothing is cached, or when `forceRefresh` while online.
    // Throws OfflineMiss when offline with nothing cached.
    virtual QCoro::Task<HomeFeed> fetchHomeFeed(bool forceRefresh = false);
    // The sample feed after kFeedDelay, which stands in for the network.
    virtual QCoro::Task<HomeFeed> fetchHomeFeedRaw();
    // The cached feed, stale or not, as stored (without the following section).
    virtual std::optional<HomeFeed> peekHomeFeed() const;

private:
    // `feed` with the following section appended when the active profile
    // follows an artist with items in the sample catalog.
    HomeFeed withFollowingSection(HomeFeed feed);

    AppCache &m_cache;
    ConnectivityStatus &m_connectivity;
    Scheduler &m_scheduler;
    MutableRemoteCatalog &m_catalog;
    PreferencesStore *m_preferences;
    std::unique_ptr<DemoFollowsRepository> m_follows;
};

// A process-wide sample source over the process-wide dependencies; the sync
// service's default loader.
DemoCatalogRepository &sampleCatalogRepository();

} // namespace vel
