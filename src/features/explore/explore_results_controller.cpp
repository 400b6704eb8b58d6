/*
 * Turns an explore location into one searched page of results, or into a section per tab for a
 * personal query. A filter enters through hydrate(), which may first probe for a default tab;
 * dispatch() then clears the shown results and starts one of two coroutines. Each start raises
 * m_generation, and a woken coroutine checks its number and the object's life before it touches
 * members, so a late answer cannot overwrite a newer one. User actions only send a changed
 * location to the navigate callback and rely on it coming back through hydrate().
 */
#include "features/explore/explore_results_controller.h"

#include "core/models/media_kind.h"
#include "core/network/api_errors.h"
#include "core/utils/async.h"
#include "features/explore/search_results_repository.h"
#include "features/home/viewing_scope.h"

#include <QMetaObject>

#include <utility>
#include <variant>

namespace vel {

namespace {

const QString kPrefix = QStringLiteral("[explore] results: ");

// The tab comes straight from the location and may be arbitrary text, so a word outside the list
// is reported as "other".
QString analyticsSearchTab(const QString &tab) {
    static const QStringList known{QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("movies"),
                                   QStringLiteral("series"), QStringLiteral("artists"), QStringLiteral("podcasts"),
                                   QStringLiteral("you")};
    return known.contains(tab) ? tab : QStringLiteral("other");
}

// A fan-out tab's outcome: its page, a rate limit, or nothing.
using TabOutcome = std::variant<std::monostate, SearchResultsPage, std::exception_ptr>;

// Catches every failure, so one failed tab does not end a fan-out. A rate limit is kept as an
// exception for the caller to act on; other errors become the empty outcome. The filter is taken
// by value because the coroutine outlives the temporary it is called with.
QCoro::Task<TabOutcome> searchTab(SearchResultsRepository &repository, ExploreResultsFilter filter,
                                  int pageSize = ExploreResultsController::kFanOutPageSize) {
    try {
        SearchResultsPage page = co_await repository.search(filter, 1, pageSize);
        co_return TabOutcome{std::move(page)};
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        if (isRateLimited(error)) co_return TabOutcome{error};
        co_return TabOutcome{};
    }
}

} // namespace

Millis defaultRateLimitBackoff(int attempt) {
    // A negative attempt counts as 0, since shifting by a negative number is undefined.
    return Millis{5000LL << std::max(0, attempt)};
}

bool isRateLimited(const std::exception_ptr &error) {
    if (!error) return false;
    try {
        // Rethrowing is how the type behind an exception_ptr can be examined; whatever is not an
        // ApiException counts as no rate limit.
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.statusCode() == 429 && e.code() != QLatin1String("STREAM_LIMIT_EXCEEDED");
    } catch (...) {
        return false;
    }
}

// The order matters: loadYouSearch() matches outcomes to tabs by index and shows sections in this
// order, and firstTabWithResults() prefers the earlier tab.
const QStringList &ExploreResultsController::fanOutTabs() {
    static const QStringList tabs{QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("movies"),
                                  QStringLiteral("series"), QStringLiteral("artists"), QStringLiteral("podcasts")};
    return tabs;
}

// The repository and a given profile filter or scheduler are held by reference and must outlive
// the controller. The navigate callback and the analytics ones have no default and may stay empty;
// they are tested before use.
ExploreResultsController::ExploreResultsController(SearchResultsRepository &repository, Dependencies d, QObject *parent)
    : QObject(parent), m_repository(repository), m_navigate(std::move(d.navigate)),
      m_profiles(d.profiles ? *d.profiles : profileListFilter()),
      m_authenticated(d.authenticated ? std::move(d.authenticated) : std::function<bool()>(&isSignedIn)),
      m_scheduler(d.scheduler ? *d.scheduler : systemScheduler()),
      m_backoff(d.backoff ? std::move(d.backoff) : std::function<Millis(int)>(&defaultRateLimitBackoff)),
      m_analytics(std::move(d.analytics)) {}

// Ending the life token first makes suspended coroutines and queued work see that the object is
// gone and return without using it.
ExploreResultsController::~ExploreResultsController() {
    m_life.end();
    m_retryTimer.cancel();
}

// Rounds up and stays between 1 and the ceiling: a total of 41 gives (41 + 19) / 20 = 3 pages, a
// total of 0 still gives 1.
int ExploreResultsController::pageCountFor(int total) {
    if (total < 1) return 1;
    return std::min(kPageCeiling, (total + kPageSize - 1) / kPageSize);
}

QString ExploreResultsController::errorText() const {
    return m_error ? describeException(m_error) : QString();
}

void ExploreResultsController::notify() {
    if (!m_disposed) emit changed();
}

// A throwing callback is only logged. load() navigates inside its try block, so an escaping
// exception would be shown there as a failed search.
void ExploreResultsController::navigate(const QString &location, bool replace) {
    if (m_disposed || !m_navigate) return;
    try {
        m_navigate(location, replace);
    } catch (...) {
        qWarning().noquote() << kPrefix + describeException(std::current_exception());
    }
}

// Runs the work on a later turn of the event loop, so that a navigation decided inside hydrate()
// does not re-enter it before it has returned.
void ExploreResultsController::later(std::function<void()> work) {
    const LifeWatch alive = m_life.watch();
    QMetaObject::invokeMethod(
        this,
        [alive, work = std::move(work)] {
            if (alive) work();
        },
        Qt::QueuedConnection);
}

void ExploreResultsController::hydrate(const ExploreResultsFilter &filter) {
    if (m_disposed) return;
    // Personal results need a signed-in user, so the location is replaced by the tracks tab.
    // Returning before logSearch() leaves the expected query in place for the redirected location.
    if (filter.tab == QLatin1String("you") && !m_authenticated()) {
        ExploreResultsFilter::Changes c;
        c.tab = QStringLiteral("tracks");
        const QString location = filter.copyWith(c).toLocation();
        later([this, location] { navigate(location, true); });
        return;
    }
    // Equality ignores whether the tab was explicit. When the controller stores its chosen filter
    // and then navigates to it, the location coming back stops here, with no second search and
    // with m_tabChosenHere untouched.
    if (m_hydrated && filter == m_filter) return;
    m_hydrated = true;
    m_filter = filter;
    // The tab of a query typed without one is ours to choose.
    m_tabChosenHere = !filter.tabExplicit && !filter.q.trimmed().isEmpty();
    logSearch(filter);
    if (!filter.tabExplicit && filter.q.trimmed().isEmpty()) {
        m_items.clear();
        m_loading = false;
        m_error = nullptr;
        notify();
        return;
    }
    // The probe has one chance per controller. The first location to get this far uses it up, even
    // if its tab was explicit or nobody is signed in.
    if (!m_probeDone) {
        m_probeDone = true;
        if (!filter.tabExplicit && !filter.q.trimmed().isEmpty() && m_authenticated()) {
            m_loading = true;
            notify();
            fireAndForget(resolveDefaultTab(filter), kPrefix);
            return;
        }
    }
    dispatch();
}

// Asks the personal tab for a small page and judges by its total: 3 matches or more open "you", 2
// open "tracks". A failed probe also ends at "tracks".
QCoro::Task<> ExploreResultsController::resolveDefaultTab(ExploreResultsFilter filter) {
    const LifeWatch alive = m_life.watch();
    const int generation = ++m_generation;
    ExploreResultsFilter::Changes probe;
    probe.tab = QStringLiteral("you");
    const ExploreResultsFilter probeFilter = filter.copyWith(probe);
    QString tab = QStringLiteral("tracks");
    try {
        const SearchResultsPage page = co_await m_repository.search(probeFilter, 1, kProbePageSize);
        if (!alive || !current(generation)) co_return;
        if (page.total >= kProbeThreshold) tab = QStringLiteral("you");
    } catch (...) {
        if (!alive || !current(generation)) co_return;
    }
    ExploreResultsFilter::Changes chosen;
    chosen.tab = tab;
    // Must be stored before navigating: the callback may call hydrate() at once, which has to find
    // an equal filter or it would start a search of its own.
    m_filter = filter.copyWith(chosen);
    navigate(m_filter.toLocation(), true);
    dispatch();
}

// An automatic retry keeps the attempt count, otherwise the limit on retries would never be
// reached. Any other start cancels a waiting retry and begins again from zero.
void ExploreResultsController::dispatch(bool automaticRetry) {
    if (m_disposed) return;
    if (!automaticRetry) {
        m_retryTimer.cancel();
        m_rateLimitAttempts = 0;
    }
    // From here on, searches started earlier fail the current() check and drop their answers.
    const int generation = ++m_generation;
    m_items.clear();
    m_total = 0;
    m_youSources.clear();
    m_youSections.clear();
    m_error = nullptr;
    m_loading = true;
    notify();
    // The personal tab without a query is not fanned out; it loads as one ordinary page.
    if (m_filter.tab == QLatin1String("you") && !m_filter.q.trimmed().isEmpty())
        fireAndForget(loadYouSearch(generation), kPrefix);
    else
        fireAndForget(load(generation), kPrefix);
}

QCoro::Task<> ExploreResultsController::load(int generation) {
    const LifeWatch alive = m_life.watch();
    // A copy, because m_filter may change while the coroutine is suspended.
    const ExploreResultsFilter filter = m_filter;
    // A page past the ceiling is never requested. The coroutine runs inside hydrate() up to its
    // first suspension, so the corrected location goes out through later(), and only if no newer
    // search has begun meanwhile.
    if (filter.page > kPageCeiling) {
        later([this, generation, filter] {
            if (!current(generation)) return;
            ExploreResultsFilter::Changes c;
            c.page = kPageCeiling;
            navigate(filter.copyWith(c).toLocation(), true);
        });
        co_return;
    }
    try {
        SearchResultsPage page = co_await m_repository.search(filter, filter.page, kPageSize);
        if (!alive || !current(generation)) co_return;
        // Taken and cleared in one step, so the move to another tab is tried once; the dispatch()
        // below enters load() again with the flag already off.
        const bool chosenHere = std::exchange(m_tabChosenHere, false);
        if (chosenHere && page.total <= 0 && filter.page == 1 && filter.tab != QLatin1String("you")) {
            // The tab we picked has nothing while another may: a query typed
            // without a tab opens where its matches are.
            const std::optional<QString> other = co_await firstTabWithResults(filter);
            if (!alive || !current(generation)) co_return;
            if (other) {
                ExploreResultsFilter::Changes c;
                c.tab = *other;
                m_filter = filter.copyWith(c);
                navigate(m_filter.toLocation(), true);
                dispatch();
                co_return;
            }
        }
        const std::optional<ViewingProfile> profile = co_await m_profiles.resolveActiveProfile();
        if (!alive || !current(generation)) co_return;
        // The profile filter shortens the items but not the total, so a page may show fewer items
        // than its count suggests.
        m_items = m_profiles.filterItemsForProfile(page.items, profile);
        m_total = page.total;
        m_availableSorts = page.availableSorts;
        m_youSources = page.youSources;
        m_loading = false;
        m_error = nullptr;
        notify();
        const int last = pageCountFor(m_total);
        // Past the last page, go back to it: page 7 of 41 matches is replaced by page 3. A page
        // within range that the profile filter has emptied stays where it is.
        if (m_items.isEmpty() && filter.page > 1 && m_total > 0 && last < filter.page) {
            ExploreResultsFilter::Changes c;
            c.page = last;
            navigate(filter.copyWith(c).toLocation(), true);
        }
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        // A failure of an outdated search is dropped like an outdated answer, and the object may
        // be gone by now.
        if (!alive || !current(generation)) co_return;
        if (isRateLimited(error)) {
            onRateLimited(generation, error);
            co_return;
        }
        m_error = error;
        m_loading = false;
        notify();
    }
}

// Starts the other tabs together and awaits them in tab order, so the earliest tab with matches
// wins, not the fastest answer. No member is used after the first await, which leaves the life
// check to the caller.
QCoro::Task<std::optional<QString>> ExploreResultsController::firstTabWithResults(ExploreResultsFilter filter) {
    std::vector<std::pair<QString, QCoro::Task<TabOutcome>>> tasks;
    for (const QString &tab : fanOutTabs()) {
        if (tab == filter.tab) continue;
        ExploreResultsFilter::Changes c;
        c.tab = tab;
        tasks.emplace_back(tab, searchTab(m_repository, filter.copyWith(c), kProbePageSize));
    }
    std::optional<QString> found;
    for (auto &[tab, task] : tasks) {
        const TabOutcome outcome = co_await std::move(task);
        const auto *page = std::get_if<SearchResultsPage>(&outcome);
        if (!found && page && page->total > 0) found = tab;
    }
    co_return found;
}

QCoro::Task<> ExploreResultsController::loadYouSearch(int generation) {
    const LifeWatch alive = m_life.watch();
    const ExploreResultsFilter filter = m_filter;
    // All six are started before the first is awaited, so they run together.
    std::vector<QCoro::Task<TabOutcome>> tasks;
    for (const QString &tab : fanOutTabs()) {
        // The copy goes back to page 1, and searchTab() asks for the first page in any case, so
        // these sections are not paged.
        ExploreResultsFilter::Changes c;
        c.tab = tab;
        tasks.push_back(searchTab(m_repository, filter.copyWith(c)));
    }
    QList<TabOutcome> outcomes;
    for (QCoro::Task<TabOutcome> &task : tasks) outcomes.push_back(co_await std::move(task));
    if (!alive || !current(generation)) co_return;
    // One rate-limited tab discards the pages that did arrive; the retry runs the whole fan-out
    // again.
    for (const TabOutcome &outcome : outcomes) {
        if (const auto *limited = std::get_if<std::exception_ptr>(&outcome)) {
            onRateLimited(generation, *limited);
            co_return;
        }
    }
    // A page without items still counts as an answer. The error is shown only when not one tab
    // returned a page.
    const bool anyPage = std::any_of(outcomes.begin(), outcomes.end(),
                                     [](const TabOutcome &o) { return std::holds_alternative<SearchResultsPage>(o); });
    if (!anyPage) {
        m_error = std::make_exception_ptr(std::runtime_error("you-search fan-out: every tab failed"));
        m_loading = false;
        notify();
        co_return;
    }
    std::optional<ViewingProfile> profile;
    try {
        profile = co_await m_profiles.resolveActiveProfile();
    } catch (...) {
        if (!alive || !current(generation)) co_return;
        m_error = std::current_exception();
        m_loading = false;
        notify();
        co_return;
    }
    if (!alive || !current(generation)) co_return;
    QList<YouSearchSection> sections;
    // The index ties an outcome to its tab. Failed tabs and those left empty by the profile filter
    // get no section, and m_total stays 0, so pageCount() is 1.
    for (int i = 0; i < outcomes.size(); ++i) {
        const auto *page = std::get_if<SearchResultsPage>(&outcomes[i]);
        if (!page) continue;
        QList<MediaItem> kept = m_profiles.filterItemsForProfile(page->items, profile);
        if (!kept.isEmpty()) sections.push_back({fanOutTabs().at(i), std::move(kept)});
    }
    m_youSections = std::move(sections);
    m_loading = false;
    m_error = nullptr;
    notify();
}

// With the default backoff, three retries follow after 5, 10 and 20 seconds, and the fourth rate
// limit in a row is shown as the error. The page keeps loading while it waits.
void ExploreResultsController::onRateLimited(int generation, std::exception_ptr error) {
    if (m_rateLimitAttempts < kMaxAutomaticRetries) {
        const Millis wait = m_backoff(m_rateLimitAttempts);
        ++m_rateLimitAttempts;
        m_retryTimer.cancel();
        const LifeWatch alive = m_life.watch();
        m_retryTimer = m_scheduler.singleShot(wait, [this, alive, generation] {
            // A newer search or dispose() makes this retry pointless, even if the timer has
            // already fired.
            if (!alive || !current(generation)) return;
            dispatch(true);
        });
        m_loading = true;
        m_error = nullptr;
    } else {
        m_error = std::move(error);
        m_loading = false;
    }
    notify();
}

void ExploreResultsController::go(const ExploreResultsFilter &filter) {
    // Before the first hydrate() m_filter is only a default, so being equal to it does not mean
    // that it is shown.
    if (!m_hydrated || !(filter == m_filter)) navigate(filter.toLocation(), true);
}

// Remembers the query as typed by the user. logSearch() reports a location only if it carries this
// text, so opened links and steps back are not counted as searches.
QString ExploreResultsController::expectUserSearch(const QString &query) {
    const QString trimmed = query.trimmed();
    m_pendingUserQuery = trimmed;
    return trimmed;
}

void ExploreResultsController::submitSearch(const QString &query) {
    ExploreResultsFilter::Changes c;
    c.q = query;
    c.tab = m_filter.tab;
    // The copy keeps the tab and facets but returns to page 1, so submitting the same query on
    // page 3 leads to its first page.
    const ExploreResultsFilter next = m_filter.copyWith(c);
    if (m_hydrated && next == m_filter) return;
    // Has to come before navigate(), which may reach hydrate() and logSearch() before it returns.
    expectUserSearch(query);
    navigate(next.toLocation(), false);
}

// Sort and recency are dropped with the old tab, while the query and the other facets carry over.
void ExploreResultsController::selectTab(const QString &tab) {
    if (tab == m_filter.tab) return;
    ExploreResultsFilter::Changes c;
    c.tab = tab;
    c.clearSort = true;
    c.clearFRecency = true;
    go(m_filter.copyWith(c));
}

void ExploreResultsController::selectSort(const QString &sort) {
    if (sort == m_filter.sort.value_or(QStringLiteral("relevance"))) return;
    ExploreResultsFilter::Changes c;
    // Relevance is stored as an absent sort, the form a location without the parameter reads back
    // as.
    if (sort == QLatin1String("relevance")) c.clearSort = true;
    else c.sort = sort;
    go(m_filter.copyWith(c));
}

void ExploreResultsController::selectRecency(const QString &recency) {
    const std::optional<QString> wanted = recency.isEmpty() ? std::nullopt : std::optional<QString>(recency);
    if (wanted == m_filter.fRecency) return;
    ExploreResultsFilter::Changes c;
    if (wanted) c.fRecency = *wanted;
    else c.clearFRecency = true;
    go(m_filter.copyWith(c));
}

void ExploreResultsController::goToPage(int page) {
    // Bound only by the ceiling, so 900 becomes 499; load() corrects a page past the last one once
    // the total is known.
    const int n = std::clamp(page, 1, kPageCeiling);
    if (n == m_filter.page) return;
    ExploreResultsFilter::Changes c;
    c.page = n;
    navigate(m_filter.copyWith(c).toLocation(), false);
}

// Starts over with a full set of automatic retries.
void ExploreResultsController::retry() {
    dispatch();
}

void ExploreResultsController::logSearch(const ExploreResultsFilter &filter) {
    // Taken even if it does not match, so an expected query cannot be credited to a later
    // location.
    const std::optional<QString> taken = std::exchange(m_pendingUserQuery, std::nullopt);
    const QString trimmed = filter.q.trimmed();
    if (trimmed.isEmpty() || !taken || *taken != trimmed || !m_analytics.search) return;
    const QString tab = filter.tabExplicit ? analyticsSearchTab(filter.tab) : QStringLiteral("auto");
    // Counts code points, so a character stored as a surrogate pair is 1 and not 2.
    const int length = static_cast<int>(trimmed.toUcs4().size());
    try {
        m_analytics.search(tab, length);
    } catch (...) {
        qWarning().noquote() << kPrefix + describeException(std::current_exception());
    }
}

// Hands the item back unchanged on every path. The position counts from 0, in the plain results or
// else within the section that holds the item, whose tab is then the one reported.
MediaItem ExploreResultsController::logResultSelected(const MediaItem &item) {
    if (m_filter.q.trimmed().isEmpty() || !m_analytics.resultSelected) return item;
    QString tab = m_filter.tab;
    int position = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id() == item.id()) {
            position = i;
            break;
        }
    }
    if (position < 0) {
        for (const YouSearchSection &section : m_youSections) {
            for (int i = 0; i < section.items.size(); ++i) {
                if (section.items[i].id() == item.id()) {
                    position = i;
                    tab = section.tab;
                    break;
                }
            }
            if (position >= 0) break;
        }
    }
    if (position < 0) return item;
    try {
        m_analytics.resultSelected(QString::fromUtf8(mediaKindName(item.kind()).data(),
                                                     static_cast<qsizetype>(mediaKindName(item.kind()).size())),
                                   position, analyticsSearchTab(tab));
    } catch (...) {
        qWarning().noquote() << kPrefix + describeException(std::current_exception());
    }
    return item;
}

// Final: nothing sets the flag back. The object stays readable, but hydrating, searching,
// navigating and change signals stop, and suspended work is dropped by current().
void ExploreResultsController::dispose() {
    m_disposed = true;
    m_retryTimer.cancel();
}

} // namespace vel
