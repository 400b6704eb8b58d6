#pragma once
// The rails of the explore landing: from the sample catalog through the
// explore cache (this class), or from the service (RemoteExploreRepository).

#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "features/explore/rail.h"

#include <QCoro/QCoroTask>

namespace vel {

class ApiClient;
class AppCache;
class ConnectivityStatus;
class PreferencesStore;

// Each left empty is the process-wide one: appCache(), demoConnectivity(),
// systemScheduler(). Without preferences nothing counts as followed.
struct ExploreRepositoryDependencies {
    AppCache *cache = nullptr;
    ConnectivityStatus *connectivity = nullptr;
    Scheduler *scheduler = nullptr;
    PreferencesStore *preferences = nullptr;
};

class ExploreRepository {
public:
    static constexpr Millis kLatency{250};
    static constexpr int kRailItems = 10;

    explicit ExploreRepository(ExploreRepositoryDependencies dependencies = {});
    virtual ~ExploreRepository();

    // trending, popular_week, moods, genres, and for a signed-in user
    // recently_viewed and (when the follows feed has items) following_new.
    // Throws OfflineMiss when offline with nothing cached for the flag.
    virtual QCoro::Task<QList<Rail>> fetchRails(bool authenticated);
    // Drops the whole explore cache, loads in flight included.
    virtual void invalidateAll();

    // The cached part of the sample rails, built at once (the service emulator
    // answers with them too).
    static QList<Rail> sampleRails(bool authenticated);
    // Sample genres by item count, highest first, equal counts by name.
    static QList<GenreCategory> genreCategories();

private:
    AppCache *m_cache;
    ConnectivityStatus *m_connectivity;
    Scheduler *m_scheduler;
    PreferencesStore *m_preferences;
};

class RemoteExploreRepository final : public ExploreRepository {
public:
    explicit RemoteExploreRepository(ApiClient &client) : m_client(client) {}
    // One GET of "/explore/rails" whatever the flag; failures reach the caller.
    QCoro::Task<QList<Rail>> fetchRails(bool authenticated) override;
    // Keeps nothing, so nothing to drop.
    void invalidateAll() override {}
    // Throws JsonError when the answer is malformed.
    static QList<Rail> railsFromJson(const Json &answer);

private:
    ApiClient &m_client;
};

ExploreRepository *appExploreRepository();
QCoro::Task<> initAppExploreRepository();
// The installed source, else a sample one with its latency.
ExploreRepository &exploreRepository();

} // namespace vel
