#pragma once
// What the explore page shows for its current location: one page of results,
// or a personal "you" query fanned out over six tabs. Every change of filter
// leaves as a new location through the navigate callback and comes back in
// through hydrate(), so the location stays the one truth of the page.

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "features/explore/explore_results_filter.h"
#include "features/explore/search_models.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vel {

class ProfileListFilter;
class SearchResultsRepository;

struct YouSearchSection {
    QString tab;
    QList<MediaItem> items;
};

// 5 s shifted left by the attempt number (5, 10, 20 s for 0, 1, 2).
Millis defaultRateLimitBackoff(int attempt);
// A 429 that is not the stream limit.
bool isRateLimited(const std::exception_ptr &error);

class ExploreResultsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(QStringList availableSorts READ availableSorts NOTIFY changed)
public:
    static constexpr int kPageSize = 20;
    static constexpr int kPageCeiling = 499;
    static constexpr int kProbePageSize = 3;
    static constexpr int kProbeThreshold = 3;
    static constexpr int kFanOutPageSize = 10;
    static constexpr int kMaxAutomaticRetries = 3;
    static const QStringList &fanOutTabs();

    // Analytics receives the tab word and the query's length, never the query.
    struct Analytics {
        std::function<void(const QString &tab, int length)> search;
        std::function<void(const QString &contentType, int position, const QString &tab)> resultSelected;
    };
    struct Dependencies {
        std::function<void(const QString &location, bool replace)> navigate;
        // Defaults: profileListFilter(), isSignedIn(), systemScheduler(),
        // defaultRateLimitBackoff.
        ProfileListFilter *profiles = nullptr;
        std::function<bool()> authenticated;
        Scheduler *scheduler = nullptr;
        std::function<Millis(int)> backoff;
        Analytics analytics;
    };

    ExploreResultsController(SearchResultsRepository &repository, Dependencies dependencies, QObject *parent = nullptr);
    ~ExploreResultsController() override;

    static int pageCountFor(int total);

    const ExploreResultsFilter &filter() const { return m_filter; }
    const QList<MediaItem> &items() const { return m_items; }
    int total() const { return m_total; }
    QStringList availableSorts() const { return m_availableSorts; }
    const QHash<QString, QString> &youSources() const { return m_youSources; }
    const QList<YouSearchSection> &youSections() const { return m_youSections; }
    bool loading() const { return m_loading; }
    std::exception_ptr error() const { return m_error; }
    bool failed() const { return m_error != nullptr; }
    QString errorText() const;
    int pageCount() const { return pageCountFor(m_total); }

    void hydrate(const ExploreResultsFilter &filter);
    Q_INVOKABLE void hydrateLocation(const QString &location) { hydrate(ExploreResultsFilter::fromUri(location)); }
    Q_INVOKABLE void submitSearch(const QString &query);
    Q_INVOKABLE QString expectUserSearch(const QString &query);
    Q_INVOKABLE void selectTab(const QString &tab);
    Q_INVOKABLE void selectSort(const QString &sort);
    // An empty word clears the recency.
    Q_INVOKABLE void selectRecency(const QString &recency);
    void applyFacets(const ExploreResultsFilter &filter) { go(filter); }
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void retry();
    MediaItem logResultSelected(const MediaItem &item);
    Q_INVOKABLE void dispose();

signals:
    void changed();

private:
    QCoro::Task<> resolveDefaultTab(ExploreResultsFilter filter);
    void dispatch(bool automaticRetry = false);
    QCoro::Task<> load(int generation);
    // The first fan-out tab other than the filter's whose search has matches;
    // a failed search counts as none.
    QCoro::Task<std::optional<QString>> firstTabWithResults(ExploreResultsFilter filter);
    QCoro::Task<> loadYouSearch(int generation);
    void onRateLimited(int generation, std::exception_ptr error);
    void go(const ExploreResultsFilter &filter);
    void navigate(const QString &location, bool replace);
    void later(std::function<void()> work);
    void logSearch(const ExploreResultsFilter &filter);
    bool current(int generation) const { return !m_disposed && generation == m_generation; }
    void notify();

    SearchResultsRepository &m_repository;
    std::function<void(const QString &, bool)> m_navigate;
    ProfileListFilter &m_profiles;
    std::function<bool()> m_authenticated;
    Scheduler &m_scheduler;
    std::function<Millis(int)> m_backoff;
    Analytics m_analytics;
    LifeToken m_life;

    ExploreResultsFilter m_filter = ExploreResultsFilter::forTab(QStringLiteral("tracks"));
    QList<MediaItem> m_items;
    int m_total = 0;
    QStringList m_availableSorts{QStringLiteral("relevance")};
    QHash<QString, QString> m_youSources;
    QList<YouSearchSection> m_youSections;
    bool m_loading = false;
    std::exception_ptr m_error;
    TimerHandle m_retryTimer;
    int m_rateLimitAttempts = 0;
    bool m_hydrated = false;
    bool m_probeDone = false;
    // The shown tab was picked by this controller for an untabbed query.
    bool m_tabChosenHere = false;
    int m_generation = 0;
    bool m_disposed = false;
    std::optional<QString> m_pendingUserQuery;
};

} // namespace vel
