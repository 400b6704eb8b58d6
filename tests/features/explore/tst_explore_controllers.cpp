// The explore landing (sample rails through the cache, offline misses,
// profile filtering, recent searches) and the suggestion list (debounce,
// cache, late answers), all on the fake clock.

#include "core/cache/app_cache.h"
#include "core/data/demo_catalog.h"
#include "core/data/offline_miss.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "core/sync/connectivity.h"
#include "core/l10n/app_language.h"
#include "features/explore/explore_controller.h"
#include "features/explore/explore_rail_screen_state.h"
#include "features/explore/explore_screen_state.h"
#include "features/home/home_screen_state.h"
#include "features/explore/explore_repository.h"
#include "features/explore/suggest_controller.h"
#include "features/explore/suggest_repository.h"
#include "features/home/viewing_scope.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Waiters of a shared load resume on a later turn of the event loop.
void settle() {
    // A resumed coroutine can queue more work that needs a turn of its own, so one pass may not be
    // enough. Five passes cover the short chains used here without moving the fake clock.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The members are declared in dependency order: the scheduler and cache take the clock, the
// connectivity status takes the port, and the repository takes four of the members above it. Keep
// that order, since C++ constructs members from top to bottom and destroys them in reverse.
struct Landing {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    AppCache cache{clock};
    FakeConnectivityPort port;
    ConnectivityStatus connectivity{port};
    std::unique_ptr<PreferencesStore> preferences = PreferencesStore::inMemory();
    ExploreRepository repository{{&cache, &connectivity, &scheduler, preferences.get()}};

    // Attaching here means a test body can flip the port straight away, before or after its first
    // fetch.
    Landing() { connectivity.attach(); }

    // Runs one fetch from start to end and returns the rail keys in the order they arrived. A load
    // that failed or is still pending gives the single entry "failed", so the caller's comparison
    // shows it and the missing value is never dereferenced.
    QStringList keys(bool authenticated) {
        auto p = launch(repository.fetchRails(authenticated));
        scheduler.advance(ExploreRepository::kLatency);
        settle();
        if (!p->done || p->error) return {QStringLiteral("failed")};
        QStringList out;
        for (const Rail &r : *p->value) out << r.key;
        return out;
    }
    // Stores one followed artist under the active profile's favorites key, taken from the first
    // catalog item that is not itself an artist and names one. The write sets the whole list for
    // that key, and nothing is written if no item qualifies.
    void followFirstArtist() {
        for (const MediaItem &item : allCatalogItems()) {
            if (item.kind() == MediaKind::Artist || !item.artistId()) continue;
            preferences->setStringList(QStringLiteral("favorites.") + activeProfileId().value(),
                                       {QStringLiteral("artist:") + *item.artistId()});
            return;
        }
    }
};

// Drops every item: shows that item rails are filtered and chips are not.
class DropEverything final : public ProfileListFilter {
public:
    QList<MediaItem> filterItemsForProfile(const QList<MediaItem> &, const std::optional<ViewingProfile> &) const override {
        return {};
    }
};

// Both storage hooks throw, so the null preferences passed to the base are not reached through
// them. This lets a test check what the store returns when the disk fails.
class FailingRecentStore final : public RecentSearchesStore {
public:
    FailingRecentStore() : RecentSearchesStore(nullptr) {}
    int writes = 0;

protected:
    QStringList read() override { throw std::runtime_error("disk gone"); }
    void write(const QStringList &) override {
        // Counted before the throw, so a failed attempt still shows up in the total.
        ++writes;
        throw std::runtime_error("disk full");
    }
};

// Answers each query after the delay set for it, on the fake clock.
class TimedSuggestions final : public SuggestRepository {
public:
    explicit TimedSuggestions(Scheduler &scheduler) : m_scheduler(scheduler) {}
    // Keyed by the query text as the controller sends it; a query without an entry answers after
    // 100 ms.
    QHash<QString, Millis> delays;
    QStringList asked;
    bool failing = false;

    QCoro::Task<QList<SuggestItem>> suggest(QString query) override {
        // Recorded before the wait, so the list tells when a request started, not when it was
        // answered.
        asked << query;
        co_await delay(m_scheduler, delays.value(query, 100ms));
        // Read after the delay, so setting the flag also affects a request already under way.
        if (failing) throw std::runtime_error("suggest failed");
        // The query doubles as the item id, which lets shown() reveal which request filled the
        // list.
        co_return QList<SuggestItem>{{query, QStringLiteral("track"), query, QString(), SuggestType::Media}};
    }

private:
    Scheduler &m_scheduler;
};

// The cache's callback captures this object and the controller refers to its neighbours, so a
// Typing has to stay where it was built.
struct Typing {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    // The cache reads this through a callback, so a test can change the scope while a request is
    // running.
    QString scope = QStringLiteral("|p1");
    SuggestResultCache cache{[this] { return scope; }};
    TimedSuggestions source{scheduler};
    SuggestController controller{cache, scheduler, &source};

    QStringList shown() const {
        QStringList out;
        for (const SuggestItem &s : controller.suggestions()) out << s.id;
        return out;
    }
};

} // namespace

class TestExploreControllers : public QObject {
    Q_OBJECT
private slots:
    // The rail page shows the items of the rail with its key; a chips rail
    // or an unknown key has none to show.
    void railPage_data() {
        QTest::addColumn<QString>("key");
        // The status travels as an int because that is a type QtTest already handles; railPage()
        // casts the enum the same way before comparing.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::newRow("ranked") << "popular_week" << int(ExploreRailScreenState::Status::Content) << "Popular This Week";
        QTest::newRow("cards") << "trending" << int(ExploreRailScreenState::Status::Content) << "Trending Now";
        // A chips rail is shown with its title and no rows, not as empty.
        QTest::newRow("chips") << "genres" << int(ExploreRailScreenState::Status::Content) << "Genres";
        // An unknown key ends in the empty state with a blank title, not in an error.
        QTest::newRow("unknown") << "nope" << int(ExploreRailScreenState::Status::Empty) << "";
    }
    void railPage() {
        QFETCH(QString, key);
        QFETCH(int, status);
        QFETCH(QString, title);
        Landing landing;
        QStringList opened;
        ExploreRailScreenState state({&landing.repository, [] { return false; },
                                      [&opened](const MediaItem &item) { opened << item.id(); }, [] {}});
        // Setting the key starts the load, so the state is already Loading on the next line and
        // needs the full latency to leave it.
        state.setRailKey(key);
        QCOMPARE(state.status(), ExploreRailScreenState::Status::Loading);
        landing.scheduler.advance(ExploreRepository::kLatency);
        settle();
        QCOMPARE(int(state.status()), status);
        QCOMPARE(state.title(), title);
        // Genres reaches Content too but has chips instead of items, so the status alone does not
        // say whether rows are expected.
        const bool rows = status == int(ExploreRailScreenState::Status::Content) && key != QLatin1String("genres");
        QCOMPARE(state.items().isEmpty(), !rows);
        // Called for each data row on purpose: with no items, index 0 is out of range and must
        // open nothing.
        state.openItem(0);
        QCOMPARE(opened.size(), rows ? 1 : 0);
    }

    // Persian wordings keep their zero-width non-joiners; an unknown section
    // id or tab keeps the service's own word.
    void persianTitles() {
        // The language is shared by the whole process, so the test switches it back to English
        // before it ends.
        appLanguage().setCode(QStringLiteral("fa"));
        QCOMPARE(exploreResultTabLabel(QStringLiteral("tracks")), QStringLiteral("آهنگ\u200Cها"));
        QCOMPARE(exploreResultTabLabel(QStringLiteral("shorts")), QStringLiteral("shorts"));
        QCOMPARE(exploreResultSortLabel(QStringLiteral("updated")), QStringLiteral("به\u200Cروزشده\u200Cهای اخیر"));
        QCOMPARE(exploreResultSortLabel(QStringLiteral("relevance")), QStringLiteral("مرتبط\u200Cترین"));
        QCOMPARE(localizedHomeSectionTitle(QStringLiteral("latest_tracks"), QStringLiteral("Latest")),
                 QStringLiteral("آخرین آهنگ\u200Cها"));
        // No translation exists for this id, so the title passed in comes back unchanged even in
        // Persian.
        QCOMPARE(localizedHomeSectionTitle(QStringLiteral("staff_picks"), QStringLiteral("Staff picks")),
                 QStringLiteral("Staff picks"));
        appLanguage().setCode(QStringLiteral("en"));
        QCOMPARE(exploreResultSortLabel(QStringLiteral("imdb_rank")), QStringLiteral("IMDb Top 250"));
    }

    void sampleRailsBySession() {
        Landing l;
        // The comparisons below cover order as well as content: a session appends its rails after
        // the four guest ones.
        const QStringList guest = {QStringLiteral("trending"), QStringLiteral("popular_week"), QStringLiteral("moods"),
                                   QStringLiteral("genres")};
        QCOMPARE(l.keys(false), guest);
        // The guest answer was loaded just before, yet the signed-in fetch has its own fifth rail,
        // so the two sessions must not share a cache entry.
        QCOMPARE(l.keys(true), guest + QStringList{QStringLiteral("recently_viewed")});
        l.followFirstArtist();
        // The same session now gets a sixth rail, so the five-rail answer loaded a moment ago must
        // not be served again after a follow.
        QCOMPARE(l.keys(true), (guest + QStringList{QStringLiteral("recently_viewed"), QStringLiteral("following_new")}));
    }

    void sampleRailsWaitTheirLatencyOnce() {
        Landing l;
        auto first = launch(l.repository.fetchRails(false));
        // Launched while the first load is still waiting, so both callers finish at the same
        // moment with equal values, and the second waits no further latency.
        auto shared = launch(l.repository.fetchRails(false));
        // One millisecond short of the latency: neither may be done yet, which pins the delay
        // exactly together with the next step.
        l.scheduler.advance(ExploreRepository::kLatency - 1ms);
        QVERIFY(!first->done && !shared->done);
        l.scheduler.advance(1ms);
        settle();
        QVERIFY(first->done && shared->done);
        QCOMPARE(first->value, shared->value);

        // The fixed positions follow the guest order: 0 is trending, 1 is popular_week and 3 is
        // genres.
        const Rail &popular = first->value->at(1);
        // Ratings must not rise from one item to the next. An unrated item counts as -1, so it
        // belongs after the rated ones.
        for (qsizetype i = 1; i < popular.items.size(); ++i)
            QVERIFY(popular.items[i - 1].rating().value_or(-1) >= popular.items[i].rating().value_or(-1));
        for (const MediaItem &item : first->value->at(0).items) QVERIFY(!item.id().startsWith(QLatin1Char('x')));
        QCOMPARE(first->value->at(3).chips.size(), 6);
    }

    void offlineServesOnlyWhatIsCached() {
        Landing l;
        l.port.set(false);
        // With nothing cached, the miss is raised during the call itself: the task is done without
        // moving the clock or running the event loop.
        auto miss = launch(l.repository.fetchRails(false));
        QVERIFY(miss->done);
        QVERIFY(miss->errorAs<OfflineMiss>());

        l.port.set(true);
        // This online fetch fills the guest entry that the offline fetch below relies on. The size
        // also rules out a failure, which would give one key.
        QCOMPARE(l.keys(false).size(), 4);
        l.port.set(false);
        auto cached = launch(l.repository.fetchRails(false));
        settle();
        QVERIFY(cached->done && !cached->error);
        // Only the guest rails were cached, so a signed-in fetch still misses offline and does not
        // fall back to them.
        QVERIFY(launch(l.repository.fetchRails(true))->errorAs<OfflineMiss>());
    }

    void landingFiltersItemRailsOnly() {
        Landing l;
        // Declared before the controller, which holds a pointer to it, so the filter is destroyed
        // after the controller.
        DropEverything drop;
        ExploreController controller(l.repository, {.profiles = &drop, .authenticated = [] { return true; },
                                                    .preferences = l.preferences.get()});
        // The constructor starts the load by itself; no call to refresh() is needed.
        QVERIFY(controller.loading());
        l.scheduler.advance(ExploreRepository::kLatency);
        settle();
        QVERIFY(!controller.loading());
        // Four guest rails plus recently_viewed. A rail whose items were all filtered out stays in
        // the list, empty.
        QCOMPARE(controller.rails().size(), 5);
        for (const Rail &rail : controller.rails()) {
            if (rail.layout == RailLayout::Chips) QVERIFY(!rail.chips.isEmpty());
            else QVERIFY(rail.items.isEmpty());
        }
        // Reads the list through the Qt property as well, the way QML sees it, where it must have
        // the same length.
        QCOMPARE(controller.property("rails").toList().size(), 5);
    }

    void defaultProfileFilterIsRestricted() {
        MediaItem mature(QStringLiteral("m"), QStringLiteral("M"), QString(), MediaKind::Movie, 1, {.isExplicit = true});
        MediaItem plain(QStringLiteral("p"), QStringLiteral("P"), QString(), MediaKind::Movie, 2);
        ProfileListFilter filter;
        // The base filter resolves at once, to no profile. The next comparisons show that no
        // profile is treated as restricted: the explicit item is dropped, while a profile with its
        // flag set to false keeps both.
        const auto profile = launch(filter.resolveActiveProfile());
        QVERIFY(profile->done && !profile->value->has_value());
        QCOMPARE(filter.filterItemsForProfile({mature, plain}, std::nullopt), QList<MediaItem>{plain});
        QCOMPARE(filter.filterItemsForProfile({mature, plain}, ViewingProfile{QStringLiteral("a"), false}).size(), 2);
    }

    void landingFailureKeepsTheLists() {
        Landing l;
        ExploreController controller(l.repository, {.authenticated = [] { return false; }, .preferences = l.preferences.get()});
        // A first successful load is needed, so there are four rails for the later failure to
        // leave in place.
        l.scheduler.advance(ExploreRepository::kLatency);
        settle();
        QCOMPARE(controller.rails().size(), 4);
        l.port.set(false);
        controller.refresh(); // drops the cache, so offline there is nothing
        settle();
        QVERIFY(!controller.loading());
        // The error is set next to the old rails, not instead of them, and loading has ended, so a
        // page can show both.
        QVERIFY(controller.error());
        QCOMPARE(controller.errorText(), QString::fromLatin1(OfflineMiss::kText));
        QCOMPARE(controller.rails().size(), 4);
    }

    void recentSearches() {
        auto preferences = PreferencesStore::inMemory();
        RecentSearchesStore store(preferences.get());
        const QString key = QString::fromLatin1(RecentSearchesStore::kKey);
        // The text is trimmed, and an older entry that differs only in case gives way to it: "
        // Rock " with rock, jazz becomes Rock, jazz.
        auto added = launch(store.add(QStringLiteral("  Rock "), {QStringLiteral("rock"), QStringLiteral("jazz")}));
        QCOMPARE(*added->value, (QStringList{QStringLiteral("Rock"), QStringLiteral("jazz")}));
        QCOMPARE(preferences->getStringList(key), std::optional<QStringList>(*added->value));

        QStringList ten;
        for (int i = 0; i < 10; ++i) ten << QStringLiteral("q%1").arg(i);
        // Ten entries q0 to q9 plus the new one make eleven. The list is capped at ten with the
        // newest first, so q9 falls off and q8 is last.
        auto eleven = launch(store.add(QStringLiteral("new"), ten));
        QCOMPARE(eleven->value->size(), 10);
        QCOMPARE(eleven->value->first(), QStringLiteral("new"));
        QCOMPARE(eleven->value->last(), QStringLiteral("q8"));

        // Removed first, so that finding the key absent afterwards proves a blank search writes
        // nothing and just returns the list it was given.
        preferences->remove(key);
        QCOMPARE(*launch(store.add(QStringLiteral("   "), ten))->value, ten);
        QVERIFY(!preferences->contains(key));

        // Removal compares the exact text, unlike add(): "rock" leaves "Rock" alone.
        QCOMPARE(*launch(store.remove(QStringLiteral("rock"), {QStringLiteral("Rock"), QStringLiteral("jazz")}))->value,
                 (QStringList{QStringLiteral("Rock"), QStringLiteral("jazz")}));
        QVERIFY(launch(store.clear())->done);
        QCOMPARE(*launch(store.load())->value, QStringList());

        FailingRecentStore failing;
        // The write throws, yet the caller still gets the new list, so a disk error does not lose
        // the search from the screen. A failed read gives an empty list.
        QCOMPARE(*launch(failing.add(QStringLiteral("a"), {QStringLiteral("b")}))->value,
                 (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(failing.writes, 1);
        QCOMPARE(*launch(failing.load())->value, QStringList());
    }

    void controllerKeepsRecentSearches() {
        Landing l;
        ExploreController controller(l.repository, {.authenticated = [] { return false; }, .preferences = l.preferences.get()});
        l.scheduler.advance(ExploreRepository::kLatency);
        settle();
        // Trimmed before it is stored, and each later search goes in front of it.
        controller.persistRecent(QStringLiteral(" jazz "));
        controller.persistRecent(QStringLiteral("rock"));
        QCOMPARE(controller.recentSearches(), (QStringList{QStringLiteral("rock"), QStringLiteral("jazz")}));
        controller.removeRecent(QStringLiteral("jazz"));
        QCOMPARE(controller.recentSearches(), QStringList{QStringLiteral("rock")});
        controller.dispose();
        // Attached after dispose(), so a count of zero speaks for the clear alone. A disposed
        // controller neither signals nor changes its list.
        QSignalSpy spy(&controller, &ExploreController::changed);
        controller.clearRecents();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(controller.recentSearches(), QStringList{QStringLiteral("rock")});
    }

    // A search made while the landing still loads its rails joins the
    // stored searches: none is lost on disk, and the list the rails arrive
    // with does not hide the new one.
    void aSearchDuringTheLandingLoadKeepsTheStoredOnes() {
        Landing l;
        l.preferences->setStringList(QString::fromLatin1(RecentSearchesStore::kKey), {QStringLiteral("jazz")});
        ExploreController controller(l.repository, {.authenticated = [] { return false; }, .preferences = l.preferences.get()});
        QVERIFY(controller.loading());
        controller.persistRecent(QStringLiteral("rock"));
        const QStringList both{QStringLiteral("rock"), QStringLiteral("jazz")};
        // Checked before the clock moves: the search is written while the rails are still loading,
        // merged in front of the stored jazz.
        QCOMPARE(l.preferences->getStringList(QString::fromLatin1(RecentSearchesStore::kKey)), std::optional(both));
        l.scheduler.advance(ExploreRepository::kLatency);
        settle();
        QVERIFY(!controller.loading());
        QCOMPARE(controller.recentSearches(), both);
    }

    void shortTextEmptiesAtOnce() {
        Typing t;
        t.controller.onQueryChanged(QStringLiteral("ab"));
        // 400 ms is the 300 ms typing pause plus the source's default 100 ms answer.
        t.scheduler.advance(400ms);
        QCOMPARE(t.shown(), QStringList{QStringLiteral("ab")});
        // One letter is too short to ask for. The list empties in the same call, and the second
        // that follows shows that no request was merely postponed.
        t.controller.onQueryChanged(QStringLiteral("a"));
        QVERIFY(t.shown().isEmpty());
        t.scheduler.advance(1s);
        QCOMPARE(t.source.asked, QStringList{QStringLiteral("ab")});
    }

    void debounceSendsOnlyTheLastText() {
        Typing t;
        t.controller.onQueryChanged(QStringLiteral("ab"));
        // Typing again at 200 ms restarts the pause: "ab" would have gone out at 300, but now
        // "abc" is due at 500. The next steps stop at 499 and then 500.
        t.scheduler.advance(200ms);
        t.controller.onQueryChanged(QStringLiteral("abc"));
        t.scheduler.advance(299ms);
        QVERIFY(t.source.asked.isEmpty());
        t.scheduler.advance(1ms);
        QCOMPARE(t.source.asked, QStringList{QStringLiteral("abc")});
        t.scheduler.advance(100ms);
        QCOMPARE(t.shown(), QStringList{QStringLiteral("abc")});

        // Any mix of case and spacing is answered from the cache, at once.
        t.controller.onQueryChanged(QStringLiteral("  ABC "));
        // The clock has not moved since the change, so this answer can come only from the cache,
        // where "  ABC " is looked up as "abc".
        QCOMPARE(t.shown(), QStringList{QStringLiteral("abc")});
        QCOMPARE(t.source.asked.size(), 1);
    }

    // Any run of Unicode white space between words is one space: the text
    // typed again with a no-break, ideographic or other space is answered
    // from the cache, without a request.
    void everySpaceSharesTheEntry_data() {
        // Each row normalizes to "ab cd", the text the test asks for first.
        QTest::addColumn<QString>("typed");
        QTest::newRow("no-break") << QStringLiteral("Ab\u00A0cd");
        QTest::newRow("narrow no-break") << QStringLiteral("ab\u202F cd");
        QTest::newRow("ideographic") << QStringLiteral("\u3000ab\u3000\u3000CD");
        QTest::newRow("em and line separator") << QStringLiteral("ab\u2003\u2028cd");
    }
    void everySpaceSharesTheEntry() {
        QFETCH(QString, typed);
        Typing t;
        t.controller.onQueryChanged(QStringLiteral("ab cd"));
        t.scheduler.advance(400ms);
        QCOMPARE(t.shown(), QStringList{QStringLiteral("ab cd")});
        // Empties the list first, so the suggestion seen after the next change was fetched from
        // the cache and is not simply left over.
        t.controller.onQueryChanged(QStringLiteral("a"));
        t.controller.onQueryChanged(typed);
        QCOMPARE(t.shown(), QStringList{QStringLiteral("ab cd")});
        t.scheduler.advance(1s);
        QCOMPARE(t.source.asked, QStringList{QStringLiteral("ab cd")});
    }

    void lateAnswers() {
        // Arriving while the next text waits out its pause: shown, then replaced.
        Typing t;
        // The answer needs 200 ms, so "ab", asked at 300, is still out when "abc" is typed at 400.
        // It counts as current until the "abc" request starts at 700.
        t.source.delays = {{QStringLiteral("ab"), 200ms}};
        t.controller.onQueryChanged(QStringLiteral("ab"));
        t.scheduler.advance(400ms); // ab asked at 300
        t.controller.onQueryChanged(QStringLiteral("abc"));
        t.scheduler.advance(100ms); // ab answers at 500
        QCOMPARE(t.shown(), QStringList{QStringLiteral("ab")});
        t.scheduler.advance(300ms); // abc asked at 700, answers at 800
        QCOMPARE(t.shown(), QStringList{QStringLiteral("abc")});

        // Arriving after the next request started: cached, not shown.
        Typing u;
        // Now "ab" answers at 1300, long after "abc" was asked at 700. The newer list must stay,
        // but the late answer is still worth keeping for the next time "ab" is typed.
        u.source.delays = {{QStringLiteral("ab"), 1000ms}};
        u.controller.onQueryChanged(QStringLiteral("ab"));
        u.scheduler.advance(400ms);
        u.controller.onQueryChanged(QStringLiteral("abc"));
        u.scheduler.advance(400ms); // abc answered at 800
        u.scheduler.advance(600ms); // ab answers at 1300
        QCOMPARE(u.shown(), QStringList{QStringLiteral("abc")});
        QVERIFY(u.cache.get(QStringLiteral("ab")));
    }

    void clearAndFailure() {
        Typing t;
        t.controller.onQueryChanged(QStringLiteral("ab"));
        t.scheduler.advance(400ms);
        t.source.failing = true;
        t.controller.onQueryChanged(QStringLiteral("abd"));
        t.scheduler.advance(400ms);
        QCOMPARE(t.shown(), QStringList{QStringLiteral("ab")}); // the failure leaves the list
        // A failure leaves no cache entry, so an error is not remembered as an empty answer.
        QVERIFY(!t.cache.get(QStringLiteral("abd")));
        t.controller.onQueryChanged(QStringLiteral("abe"));
        // Clearing during the pause cancels the waiting "abe" as well as emptying the list. The
        // source therefore saw two queries, "ab" and "abd".
        t.controller.clear();
        t.scheduler.advance(1s);
        QVERIFY(t.shown().isEmpty());
        QCOMPARE(t.source.asked.size(), 2);
    }

    void cacheScopeAndCapacity() {
        Typing t;
        // Asked at 300 and answered at 800, so the scope change at 400 falls in between. The
        // answer belongs to the old scope and must not be found under the new one.
        t.source.delays = {{QStringLiteral("ab"), 500ms}};
        t.controller.onQueryChanged(QStringLiteral("ab"));
        t.scheduler.advance(400ms);
        t.scope = QStringLiteral("u1|p1"); // signed in while the request ran
        t.scheduler.advance(1s);
        QVERIFY(!t.cache.get(QStringLiteral("ab")));

        SuggestResultCache cache([] { return QStringLiteral("s"); });
        // The loop includes kCapacity itself, so it stores one entry too many and the oldest, q0,
        // is evicted. The lookup of " Q1 " shows that get() normalizes its key too.
        for (int i = 0; i <= SuggestResultCache::kCapacity; ++i) cache.put(QStringLiteral("q%1").arg(i), {}, QStringLiteral("s"));
        QCOMPARE(cache.size(), SuggestResultCache::kCapacity);
        QVERIFY(!cache.get(QStringLiteral("q0")));
        QVERIFY(cache.get(QStringLiteral(" Q1 ")));
        QCOMPARE(SuggestResultCache::normalize(QStringLiteral("  A \t b  C ")), QStringLiteral("a b c"));
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the generated moc file has to be
// included after it.
VEL_TEST_MAIN_CORE(TestExploreControllers)
#include "tst_explore_controllers.moc"
