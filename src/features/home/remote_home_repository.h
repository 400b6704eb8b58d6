#pragma once
// The home feed from the service. It keeps the last feed it was given, for
// the scope (user and viewing profile) its request started under, so the home
// page opens at once and survives a dead network, but never shows one
// profile's feed to another.

#include "features/home/demo_catalog_repository.h"
#include "core/utils/json.h"
#include "features/explore/explore_results_filter.h"

#include <functional>

namespace vel {

class ApiClient;

class RemoteHomeRepository final : public DemoCatalogRepository {
public:
    using ScopeFn = std::function<QString()>;

    // `scope` defaults to viewingScopeKey().
    explicit RemoteHomeRepository(ApiClient &client, ScopeFn scope = {});

    // The kept feed of the current scope unless `forceRefresh`; otherwise a
    // request. A transport failure or time-out falls back to the kept feed of
    // the current scope; every other failure reaches the caller.
    QCoro::Task<HomeFeed> fetchHomeFeed(bool forceRefresh = false) override;
    // Always one GET of "/feed/home"; kept only while the scope it started
    // under is still the current one.
    QCoro::Task<HomeFeed> fetchHomeFeedRaw() override;
    // The kept feed when it belongs to the current scope.
    std::optional<HomeFeed> peekHomeFeed() const override;

    // The answer of "/feed/home" as a feed; throws JsonError when malformed.
    static HomeFeed feedFromJson(const Json &answer);

private:
    ApiClient &m_client;
    ScopeFn m_scope;
    std::optional<HomeFeed> m_lastFeed;
    QString m_lastScope;
};

// Set once by initAppHomeRepository(); null before.
RemoteHomeRepository *appHomeRepository();
QCoro::Task<> initAppHomeRepository();

// True for the home page's location: an empty path or "/" (the query does not
// matter); false for no route or one that does not parse.
bool isHomeLocation(const std::optional<QString> &route);
// Starts loading the feed into the installed repository and returns at once;
// a failure is swallowed.
void prefetchHomeFeed();

// The explore search a home section's "See All" opens.
ExploreResultsFilter seeAllFilterForSection(const QString &sectionId, std::optional<MediaKind> firstItemKind);

} // namespace vel
