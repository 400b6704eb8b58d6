#pragma once
// Search over the sample catalog (this class) or the service
// (RemoteSearchResultsRepository), one page at a time.

#include "core/utils/clock.h"
#include "features/explore/explore_results_filter.h"
#include "features/explore/search_models.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace vel {

class ApiClient;

class SearchResultsRepository {
public:
    static constexpr Millis kLatency{250};

    explicit SearchResultsRepository(Scheduler &scheduler = systemScheduler()) : m_scheduler(scheduler) {}
    virtual ~SearchResultsRepository() = default;

    // `page` counts from 1.
    virtual QCoro::Task<SearchResultsPage> search(ExploreResultsFilter filter, int page, int pageSize);

    // The sort keys a tab offers in the sample catalog.
    static QStringList sortsForTab(const QString &tab);
    // The items of one page: empty when the page starts at or past the end, or
    // the page size is below 1.
    static QList<MediaItem> slice(const QList<MediaItem> &items, int page, int pageSize);
    // The answer without the latency.
    static SearchResultsPage searchNow(const ExploreResultsFilter &filter, int page, int pageSize);

private:
    Scheduler &m_scheduler;
};

class RemoteSearchResultsRepository final : public SearchResultsRepository {
public:
    static constexpr Millis kTimeout{20000};

    explicit RemoteSearchResultsRepository(ApiClient &client) : m_client(client) {}
    // One GET of "/search"; failures reach the caller.
    QCoro::Task<SearchResultsPage> search(ExploreResultsFilter filter, int page, int pageSize) override;

    // "/search?…" for the filter and page.
    static QString pathFor(const ExploreResultsFilter &filter, int page, int pageSize);
    // Throws JsonError when the answer is malformed.
    static SearchResultsPage pageFromJson(const Json &answer, int page, int pageSize);

private:
    ApiClient &m_client;
};

// Set once by initAppSearchResultsRepository(); null before.
SearchResultsRepository *appSearchResultsRepository();
QCoro::Task<> initAppSearchResultsRepository();
// Puts `repository` in the slot the installer fills, as the installer would
// with another API client (the end-to-end tests' own, on the emulator).
void installAppSearchResultsRepository(std::unique_ptr<SearchResultsRepository> repository);
// The installed source, else the sample one.
SearchResultsRepository &searchResultsRepository();

} // namespace vel
