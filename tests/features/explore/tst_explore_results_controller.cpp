// The results controller against a scripted search source on the fake clock:
// page corrections, the "you" probe and fan-out, rate-limit back-off and the
// analytics it reports.

#include "core/network/api_errors.h"
#include "features/explore/explore_results_controller.h"
#include "features/explore/search_results_repository.h"
#include "features/home/viewing_scope.h"
#include "support/fake_clock.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Runs ExploreResultsController against a search source that records each request and answers 10
// ms of fake time later. A Fixture wires the controller to recorders for navigation and analytics.
// A test hydrates a location, lets answers arrive one round at a time, then compares the requests,
// navigations and visible state. Fake time moves through the scheduler, while settle() pumps the
// event loop so that resumed coroutines can run on. Navigations are merely recorded, so a test
// that wants the controller to follow one must hydrate that location itself.
void settle() {
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

// One request as the controller made it, noted before its answer is due, so a count of calls
// includes requests still waiting.
struct Call {
    QString tab;
    int page;
    int pageSize;
};

// Answers after 10 ms of fake time with what `answer` gives (or throws).
class ScriptedSearch final : public SearchResultsRepository {
public:
    explicit ScriptedSearch(FakeScheduler &s) : SearchResultsRepository(s), m_scheduler(s) {}
    // Must be set before the first answer falls due, because calling an empty std::function throws
    // std::bad_function_call.
    std::function<SearchResultsPage(const ExploreResultsFilter &, int, int)> answer;
    QList<Call> calls;

    // The filter is taken by value so that the coroutine still owns it after the wait, whatever
    // the caller has done with its own copy.
    QCoro::Task<SearchResultsPage> search(ExploreResultsFilter filter, int page, int pageSize) override {
        // Recorded ahead of the wait, which lets a test check what was asked before it lets the
        // answer arrive.
        calls.push_back({filter.tab, page, pageSize});
        co_await delay(m_scheduler, 10ms);
        // Evaluated after the wait, so state that the lambda captured by reference is read at
        // answer time. An exception thrown here reaches whoever awaits the task.
        SearchResultsPage out = answer(filter, page, pageSize);
        co_return out;
    }

private:
    // A reference, so the scheduler has to outlive the search. Fixture declares the scheduler
    // first for that reason.
    FakeScheduler &m_scheduler;
};

// Reports no active profile and passes lists through unchanged, unless a test wants the profile to
// hide everything.
class KeepAll final : public ProfileListFilter {
public:
    QCoro::Task<std::optional<ViewingProfile>> resolveActiveProfile() override { co_return std::nullopt; }
    QList<MediaItem> filterItemsForProfile(const QList<MediaItem> &items,
                                           const std::optional<ViewingProfile> &) const override {
        return dropAll ? QList<MediaItem>{} : items;
    }
    // Read at each filtering, so it must be set before the answers arrive.
    bool dropAll = false;
};

// The total and the number of items are independent, so a page can claim 100 matches and carry
// none. The prefix keeps ids apart between tabs: pageOf(5, 3, "albums") holds albums0, albums1 and
// albums2 with a total of 5.
SearchResultsPage pageOf(int total, int count, const QString &prefix = QStringLiteral("i")) {
    SearchResultsPage p;
    p.total = total;
    p.availableSorts = {QStringLiteral("relevance")};
    for (int i = 0; i < count; ++i)
        p.items.push_back(MediaItem(prefix + QString::number(i), QStringLiteral("t"), {}, MediaKind::Movie, i));
    return p;
}

// The noreturn mark lets a lambda that must return a page end with this call and no return
// statement.
[[noreturn]] void throwRateLimit() {
    throw ApiException(429, QStringLiteral("RATE_LIMITED"), std::nullopt);
}

// Member order matters: the scheduler refers to the clock, the search to the scheduler, and the
// controller to the search and the profiles, so each is declared after what it uses.
struct Fixture {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    ScriptedSearch search{scheduler};
    KeepAll profiles;
    // Read through a callback when the controller asks, so a test can change it after construction
    // but before hydrating.
    bool signedIn = true;
    // The location and the replace flag of each navigation, oldest first. The flag is true for the
    // controller's own corrections and false for steps the user takes.
    QList<QPair<QString, bool>> navigations;
    QList<QPair<QString, int>> searches;
    QList<std::tuple<QString, int, QString>> selections;
    std::unique_ptr<ExploreResultsController> controller;

    // The callbacks capture this fixture's address, so it has to stay where it was built.
    Fixture() {
        ExploreResultsController::Dependencies d;
        d.navigate = [this](const QString &l, bool replace) { navigations.push_back({l, replace}); };
        d.profiles = &profiles;
        d.authenticated = [this] { return signedIn; };
        d.scheduler = &scheduler;
        d.analytics.search = [this](const QString &tab, int length) { searches.push_back({tab, length}); };
        d.analytics.resultSelected = [this](const QString &type, int pos, const QString &tab) {
            selections.push_back({type, pos, tab});
        };
        controller = std::make_unique<ExploreResultsController>(search, std::move(d));
    }
    // Starts a load without moving the fake time, so the requests are out but their answers are
    // still pending on return.
    void hydrate(const QString &location) {
        controller->hydrate(ExploreResultsFilter::fromUri(location));
        settle();
    }
    // Answers still held when the controller goes arrive after it, so no
    // load is left suspended on this fixture's time.
    ~Fixture() {
        controller.reset();
        // A test may have set no answer, and draining the waits below would then throw from the
        // empty function.
        if (!search.answer) search.answer = [](const ExploreResultsFilter &, int, int) { return SearchResultsPage(); };
        // Settles after each step because a resumed coroutine may schedule another wait. The limit
        // of 100 keeps a chain of waits that renews itself from hanging the test.
        for (int i = 0; i < 100 && scheduler.advanceToNext(); ++i) settle();
        settle();
    }
    // Lets every pending answer arrive.
    void answer() {
        // Matches the delay in ScriptedSearch. A request started by one answer has its own 10 ms
        // to wait, so a chain of requests needs one call for each link.
        scheduler.advance(10ms);
        settle();
    }
};

} // namespace

class TestExploreResultsController : public QObject {
    Q_OBJECT
private slots:
    // Pages hold 20 items and there is at least one page, so 0 and -5 both give 1, and 21 gives 2.
    // A total of 100000 would need 5000 pages and is cut to the ceiling of 499.
    void pageCount_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pages");
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("one page") << 20 << 1;
        QTest::newRow("one more") << 21 << 2;
        QTest::newRow("ceiling") << 100000 << 499;
    }
    void pageCount() {
        QFETCH(int, total);
        QFETCH(int, pages);
        QCOMPARE(ExploreResultsController::pageCountFor(total), pages);
    }

    // The wait doubles from 5 s with a zero-based attempt number: attempt 0 gives 5000 ms and
    // attempt 2 gives 20000 ms. Status 429 counts as a rate limit unless its code is
    // STREAM_LIMIT_EXCEEDED, and an exception of another type does not count.
    void rateLimitRules() {
        QCOMPARE(defaultRateLimitBackoff(0), Millis(5000));
        QCOMPARE(defaultRateLimitBackoff(2), Millis(20000));
        QVERIFY(isRateLimited(std::make_exception_ptr(ApiException(429, QStringLiteral("X"), std::nullopt))));
        QVERIFY(!isRateLimited(
            std::make_exception_ptr(ApiException(429, QStringLiteral("STREAM_LIMIT_EXCEEDED"), std::nullopt))));
        QVERIFY(!isRateLimited(std::make_exception_ptr(ApiException(500, QStringLiteral("X"), std::nullopt))));
        QVERIFY(!isRateLimited(std::make_exception_ptr(std::runtime_error("x"))));
    }

    void pastLastPageIsReplaced() {
        Fixture f;
        // A total of 100 makes five pages of 20, so page 7 lies past the end and should lead to
        // page 5.
        f.search.answer = [](const ExploreResultsFilter &, int, int) { return pageOf(100, 0); };
        f.hydrate(QStringLiteral("/explore?tab=movies&q=a&page=7"));
        f.answer();
        QCOMPARE(f.search.calls.size(), 1);
        QCOMPARE(f.search.calls[0].page, 7);
        QCOMPARE(f.search.calls[0].pageSize, 20);
        QCOMPARE(f.navigations.size(), 1);
        QVERIFY(f.navigations[0].second);
        QCOMPARE(ExploreResultsFilter::fromUri(f.navigations[0].first).page, 5);
    }

    // 600 is above the fixed ceiling of 499, which can be seen without knowing the total, so no
    // request is spent on it.
    void pageAboveCeilingIsReplacedBeforeAnyRequest() {
        Fixture f;
        f.search.answer = [](const ExploreResultsFilter &, int, int) { return pageOf(0, 0); };
        f.hydrate(QStringLiteral("/explore?tab=movies&q=a&page=600"));
        QCOMPARE(f.search.calls.size(), 0);
        QCOMPARE(f.navigations.size(), 1);
        QCOMPARE(ExploreResultsFilter::fromUri(f.navigations[0].first).page, 499);
        // Nothing has been loaded for the corrected location yet, so the page must go on showing
        // that it loads.
        QVERIFY(f.controller->loading());
    }

    // A guest has no "you" results, so the tab is swapped before any request and the query is
    // carried over.
    void guestOnYouGoesToTracks() {
        Fixture f;
        f.signedIn = false;
        f.search.answer = [](const ExploreResultsFilter &, int, int) { return pageOf(0, 0); };
        f.hydrate(QStringLiteral("/explore?tab=you&q=rain"));
        QCOMPARE(f.search.calls.size(), 0);
        QCOMPARE(f.navigations.size(), 1);
        const ExploreResultsFilter next = ExploreResultsFilter::fromUri(f.navigations[0].first);
        QCOMPARE(next.tab, QStringLiteral("tracks"));
        QCOMPARE(next.q, QStringLiteral("rain"));
        QVERIFY(f.navigations[0].second);
    }

    void equalFiltersLoadOnce() {
        Fixture f;
        f.search.answer = [](const ExploreResultsFilter &, int, int) { return pageOf(3, 3); };
        f.hydrate(QStringLiteral("/explore?tab=movies&q=a"));
        // Arrives while the first load is still waiting. An equal filter must neither start a
        // second request nor drop the first one's answer.
        f.hydrate(QStringLiteral("/explore?tab=movies&q=a"));
        f.answer();
        QCOMPARE(f.search.calls.size(), 1);
        QCOMPARE(f.controller->items().size(), 3);
    }

    void probeChoosesTab_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("tab");
        QTest::newRow("below threshold") << 2 << QStringLiteral("tracks");
        QTest::newRow("at threshold") << 3 << QStringLiteral("you");
    }
    void probeChoosesTab() {
        QFETCH(int, total);
        QFETCH(QString, tab);
        Fixture f;
        // One item comes back in both rows and only the total differs, so the test shows that the
        // choice rests on the total and not on the items received.
        f.search.answer = [total](const ExploreResultsFilter &, int, int) { return pageOf(total, 1); };
        f.hydrate(QStringLiteral("/explore?q=rain"));
        QVERIFY(f.controller->loading());
        f.answer();
        QCOMPARE(f.search.calls[0].tab, QStringLiteral("you"));
        // The probe asks for as many items as the threshold, which tells it apart from an ordinary
        // load of 20.
        QCOMPARE(f.search.calls[0].pageSize, 3);
        QCOMPARE(f.navigations.size(), 1);
        QCOMPARE(ExploreResultsFilter::fromUri(f.navigations[0].first).tab, tab);
        // A later untabbed query is loaded on tracks without a probe.
        f.answer();
        // Counted after the chosen tab's own requests, whose number differs between the two rows,
        // so that the check below sees just the new query.
        const int before = f.search.calls.size();
        f.hydrate(QStringLiteral("/explore?q=snow"));
        QCOMPARE(f.search.calls.size(), before + 1);
        QCOMPARE(f.search.calls.last().tab, QStringLiteral("tracks"));
        QCOMPARE(f.search.calls.last().pageSize, 20);
    }

    // A query typed without a tab whose chosen tab is empty opens on the first
    // tab with matches; a tab the person chose stays, empty or not.
    void emptyChosenTabGivesWayToOneWithMatches_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("matchesOn"); // the one tab with matches, "" for none
        QTest::addColumn<QString>("shown");
        // A guest gets no probe, so the tracks load comes first and its empty answer leads to the
        // one move to movies.
        QTest::newRow("guest, film only") << "/explore?q=midnight" << false << "movies" << "movies";
        // The probe finds a total of 0, below 3, and picks tracks. Tracks is empty too, so a
        // second navigation leads to series.
        QTest::newRow("signed in, probe picked tracks") << "/explore?q=midnight" << true << "series" << "series";
        QTest::newRow("nothing anywhere stays") << "/explore?q=zzz" << false << "" << "tracks";
        QTest::newRow("explicit tab stays") << "/explore?tab=tracks&q=midnight" << false << "movies" << "tracks";
    }
    void emptyChosenTabGivesWayToOneWithMatches() {
        QFETCH(QString, location);
        QFETCH(bool, signedIn);
        QFETCH(QString, matchesOn);
        QFETCH(QString, shown);
        Fixture f;
        f.signedIn = signedIn;
        f.search.answer = [matchesOn](const ExploreResultsFilter &filter, int, int) {
            return filter.tab == matchesOn ? pageOf(1, 1, filter.tab) : pageOf(0, 0);
        };
        f.hydrate(location);
        // Later requests start from earlier answers, so the probe, the chosen tab and the look at
        // other tabs cannot all finish in one round. Spare rounds do no harm.
        for (int i = 0; i < 4; ++i) f.answer();
        // Nothing was hydrated after the navigation, so the controller must have moved to the new
        // tab by itself.
        QCOMPARE(f.controller->filter().tab, shown);
        QVERIFY(!f.controller->loading());
        // The || binds tighter than the conditional, so this reads as (no matches, or another tab
        // shown) ? 0 : 1. The explicit row has a match on movies but shows tracks, hence 0.
        QCOMPARE(f.controller->items().size(), matchesOn.isEmpty() || shown != matchesOn ? 0 : 1);
        if (shown != QLatin1String("tracks")) {
            // Signed in, the probe's choice is the first navigation and the move to the tab with
            // matches the second. A guest has just the latter.
            QCOMPARE(f.navigations.size(), signedIn ? 2 : 1);
            QVERIFY(f.navigations.last().second);
            QCOMPARE(ExploreResultsFilter::fromUri(f.navigations.last().first).tab, shown);
        }
        // Choosing a tab by hand afterwards is never overruled.
        f.controller->hydrate(ExploreResultsFilter::fromUri(QStringLiteral("/explore?tab=albums&q=midnight")));
        for (int i = 0; i < 4; ++i) f.answer();
        QCOMPARE(f.controller->filter().tab, QStringLiteral("albums"));
    }

    void rateLimitBacksOffThenFails() {
        Fixture f;
        // The return type has to be written out: with no return statement it would be deduced as
        // void, which does not fit the answer function.
        f.search.answer = [](const ExploreResultsFilter &, int, int) -> SearchResultsPage { throwRateLimit(); };
        f.hydrate(QStringLiteral("/explore?tab=movies&q=a"));
        f.answer();
        // The first 429 has arrived and a retry is pending, so the page still loads and shows no
        // error.
        QVERIFY(f.controller->loading());
        QVERIFY(!f.controller->failed());
        for (const Millis wait : {5000ms, 10000ms, 20000ms}) {
            const int before = f.search.calls.size();
            // Stopping 1 ms short proves that the retry does not come early; the next millisecond
            // must bring exactly one request.
            f.scheduler.advance(wait - 1ms);
            settle();
            QCOMPARE(f.search.calls.size(), before);
            f.scheduler.advance(1ms);
            settle();
            QCOMPARE(f.search.calls.size(), before + 1);
            f.answer();
        }
        QVERIFY(!f.controller->loading());
        QVERIFY(f.controller->failed());
        // One first request and three retries. The fourth 429 is the one that becomes a failure.
        QCOMPARE(f.search.calls.size(), 4);
        f.controller->retry();
        settle();
        f.answer();
        // A retry by hand starts the back-off again at 5 s instead of going on to a longer wait.
        QCOMPARE(f.scheduler.nextDueIn(), std::optional<Millis>(5000ms));
    }

    void rateLimitOnOneFanOutTabRetriesAll() {
        Fixture f;
        int round = 0;
        f.search.answer = [&round](const ExploreResultsFilter &filter, int, int) {
            // One tab of the six fails, and in the first round only.
            if (round == 0 && filter.tab == QLatin1String("albums")) throwRateLimit();
            return pageOf(1, 1, filter.tab);
        };
        f.hydrate(QStringLiteral("/explore?tab=you&q=rain"));
        f.answer();
        QCOMPARE(f.search.calls.size(), 6);
        QVERIFY(f.controller->loading());
        // The five tabs that did answer are held back: sections appear together or not at all.
        QVERIFY(f.controller->youSections().isEmpty());
        round = 1;
        f.scheduler.advance(5000ms);
        settle();
        // All six tabs are asked again, not just albums, so the calls go from 6 to 12.
        QCOMPARE(f.search.calls.size(), 12);
        for (int i = 6; i < 12; ++i) QCOMPARE(f.search.calls[i].pageSize, 10);
        f.answer();
        QVERIFY(!f.controller->loading());
        QCOMPARE(f.controller->youSections().size(), 6);
        QCOMPARE(f.controller->youSections()[1].tab, QStringLiteral("albums"));
    }

    // Each tab has matches but the profile filter removes them all. That is an empty result, not a
    // failed one.
    void fanOutEmptiedByProfileShowsNoError() {
        Fixture f;
        f.profiles.dropAll = true;
        f.search.answer = [](const ExploreResultsFilter &, int, int) { return pageOf(2, 2); };
        f.hydrate(QStringLiteral("/explore?tab=you&q=rain"));
        f.answer();
        QVERIFY(!f.controller->loading());
        QVERIFY(!f.controller->failed());
        QVERIFY(f.controller->youSections().isEmpty());
    }

    void analytics() {
        Fixture f;
        f.search.answer = [](const ExploreResultsFilter &filter, int, int) { return pageOf(5, 3, filter.tab); };
        // Only a query the user typed is logged, with its length in code points.
        f.hydrate(QStringLiteral("/explore?tab=movies&q=a"));
        f.answer();
        QVERIFY(f.searches.isEmpty());
        // Five letters, a space and one musical symbol make 7 code points. The symbol takes two
        // UTF-16 units, so QString::size() would give 8.
        const QString persian = QStringLiteral("باران 𝄞");
        f.controller->submitSearch(persian);
        QCOMPARE(f.navigations.size(), 1);
        // A typed search is a new step for the user, so it is pushed and does not replace the
        // current location.
        QVERIFY(!f.navigations[0].second);
        f.hydrate(f.navigations[0].first);
        f.answer();
        QCOMPARE(f.searches.size(), 1);
        QCOMPARE(f.searches[0].first, QStringLiteral("movies"));
        QCOMPARE(f.searches[0].second, 7);
        f.controller->logResultSelected(f.controller->items()[2]);
        QCOMPARE(f.selections.size(), 1);
        QCOMPARE(std::get<1>(f.selections[0]), 2);
        QCOMPARE(std::get<2>(f.selections[0]), QStringLiteral("movies"));
        // A "you" item found only in the albums section reports that tab.
        f.hydrate(QStringLiteral("/explore?tab=you&q=rain"));
        f.answer();
        // The tab in the id prefix makes this item unique to the albums section. The position
        // reported is its index within that section.
        f.controller->logResultSelected(f.controller->youSections()[1].items[1]);
        QCOMPARE(std::get<1>(f.selections.last()), 1);
        QCOMPARE(std::get<2>(f.selections.last()), QStringLiteral("albums"));
    }

    void navigationHelpers() {
        Fixture f;
        f.search.answer = [](const ExploreResultsFilter &, int, int) { return pageOf(100, 20); };
        f.hydrate(QStringLiteral("/explore?tab=movies&q=a&sort=newest&page=3"));
        f.answer();
        // Relevance is the default order, so choosing it drops the sort from the location. The
        // change also leaves page 3 for page 1.
        f.controller->selectSort(QStringLiteral("relevance"));
        QCOMPARE(f.navigations.size(), 1);
        ExploreResultsFilter next = ExploreResultsFilter::fromUri(f.navigations.last().first);
        QVERIFY(!next.sort);
        QCOMPARE(next.page, 1);
        // The controller is still on the newest sort, as the last navigation was not hydrated, so
        // the missing sort here is the work of selectTab.
        f.controller->selectTab(QStringLiteral("series"));
        next = ExploreResultsFilter::fromUri(f.navigations.last().first);
        QCOMPARE(next.tab, QStringLiteral("series"));
        QCOMPARE(next.q, QStringLiteral("a"));
        QVERIFY(!next.sort);
        const int before = f.navigations.size();
        // Page 3 is already shown, so nothing is navigated.
        f.controller->goToPage(3);
        QCOMPARE(f.navigations.size(), before);
        // Cut to the general ceiling of 499, not to the five pages this total gives. A page past
        // the end is corrected once its answer is in.
        f.controller->goToPage(1000);
        QCOMPARE(ExploreResultsFilter::fromUri(f.navigations.last().first).page, 499);
        QVERIFY(!f.navigations.last().second);
    }

    void disposedAppliesNothing() {
        Fixture f;
        f.search.answer = [](const ExploreResultsFilter &, int, int) { return pageOf(3, 3); };
        // Page 9 with a total of 3 would normally be corrected to page 1, so a late answer could
        // show itself through a navigation as well as through items.
        f.hydrate(QStringLiteral("/explore?tab=movies&q=a&page=9"));
        f.controller->dispose();
        f.answer();
        QVERIFY(f.controller->items().isEmpty());
        QVERIFY(f.navigations.isEmpty());
    }
};

// Sets up a QCoreApplication without a GUI, which is enough for settle(). The moc output is
// included below because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestExploreResultsController)
#include "tst_explore_results_controller.moc"
