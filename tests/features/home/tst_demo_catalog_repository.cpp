/*
 * Runs DemoCatalogRepository on fake time and a fake network state and checks when it waits, when
 * it answers from the cache and when it fails. init builds a fresh clock, scheduler, cache, port
 * and preferences for each test, and cleanup takes them down in reverse, so no cached feed passes
 * from one test to the next. A test launches a fetch, moves the scheduler past the feed delay,
 * then compares the result, the cache entry under "home" and the peek. The active profile id is
 * global and lies outside that set, so init sets it again each time.
 */
#include "core/cache/app_cache.h"
#include "core/data/demo_catalog.h"
#include "features/home/demo_catalog_repository.h"
#include "core/data/offline_miss.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "core/sync/connectivity.h"
#include "features/home/sync_service.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;
using vel::test::FakeClock;
using vel::test::FakeScheduler;
using vel::test::launch;

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

using FakePort = vel::test::FakeConnectivityPort;

// Keeps the feed's order, so comparing two lists checks where the sections stand as well as which
// are there.
QStringList sectionIds(const HomeFeed &feed) {
    QStringList ids;
    for (const MediaSection &section : feed.sections()) ids.push_back(section.id());
    return ids;
}

} // namespace

class TestDemoCatalogRepository : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstFetchWaitsThenCaches();
    void laterFetchesAnswerFromCache();
    void forcedRefreshOnlineLoadsAgain();
    void offline_data();
    void offline();
    void followingSection();
    void peekBeforeAnything();

private:
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<AppCache> m_cache;
    std::unique_ptr<FakePort> m_port;
    std::unique_ptr<ConnectivityStatus> m_connectivity;
    std::unique_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<DemoCatalogRepository> m_repository;

    // Works for both ways a fetch can end. An answer from the cache is done right after launch and
    // skips both waits; a real load needs the feed delay and then a turn of the event loop. A
    // failure stops the run through qFatal, since QVERIFY returns without a value and cannot stand
    // in a function that returns a feed.
    HomeFeed fetchToEnd(bool forceRefresh = false) {
        auto run = launch(m_repository->fetchHomeFeed(forceRefresh));
        if (!run->done) m_scheduler->advance(DemoCatalogRepository::kFeedDelay);
        if (!run->done) QTest::qWait(0);
        if (!run->done || run->error) qFatal("the home feed did not arrive");
        return *run->value;
    }
};

void TestDemoCatalogRepository::cleanup() {
    // Each depends on the ones made before it.
    m_repository.reset();
    m_prefs.reset();
    m_connectivity.reset();
    m_port.reset();
    m_cache.reset();
    m_scheduler.reset();
    m_clock.reset();
}

void TestDemoCatalogRepository::init() {
    m_clock = std::make_unique<FakeClock>();
    m_scheduler = std::make_unique<FakeScheduler>(*m_clock);
    // Shares the scheduler's clock, so m_clock->advanceBy alone is enough to make an entry go
    // stale.
    m_cache = std::make_unique<AppCache>(*m_clock);
    m_port = std::make_unique<FakePort>();
    m_connectivity = std::make_unique<ConnectivityStatus>(*m_port);
    m_connectivity->attach();
    m_prefs = PreferencesStore::inMemory();
    activeProfileId().setValue(s("p1"));
    // The repository gets plain pointers. The fixture owns what they point at, except the catalog,
    // which demoRemoteCatalog() hands out by reference.
    m_repository = std::make_unique<DemoCatalogRepository>(DemoCatalogRepository::Dependencies{
        .cache = m_cache.get(),
        .connectivity = m_connectivity.get(),
        .scheduler = m_scheduler.get(),
        .catalog = &demoRemoteCatalog(),
        .preferences = m_prefs.get(),
    });
}

void TestDemoCatalogRepository::firstFetchWaitsThenCaches() {
    auto run = launch(m_repository->fetchHomeFeed());
    // One millisecond short of the 900 ms wait. The fetch must still be pending and the cache
    // empty here, and the next 1 ms ends it, so a shorter and a longer delay both fail the test.
    m_scheduler->advance(899ms);
    QVERIFY(!run->done);
    QCOMPARE(m_cache->home().size(), 0);
    m_scheduler->advance(1ms);
    QTRY_VERIFY(run->done);
    QVERIFY(!run->error);
    QCOMPARE(*run->value, demoHomeFeed());
    const auto entry = m_cache->home().peek(s("home"));
    QVERIFY(entry);
    // A loaded feed is stored as version 1. forcedRefreshOnlineLoadsAgain seeds version 0 and
    // looks for this 1 to see that the entry was replaced.
    QCOMPARE(entry->version, 1);
    QCOMPARE(std::any_cast<HomeFeed>(entry->value), demoHomeFeed());
    QCOMPARE(m_repository->peekHomeFeed(), demoHomeFeed());
}

void TestDemoCatalogRepository::laterFetchesAnswerFromCache() {
    fetchToEnd();
    // 400 s makes the entry stale, as the next line checks. A stale entry still answers an
    // unforced fetch at once, with nothing left on the scheduler.
    m_clock->advanceBy(400s);
    QVERIFY(!m_cache->home().isFresh(s("home")));
    auto run = launch(m_repository->fetchHomeFeed());
    QVERIFY(run->done);
    QCOMPARE(*run->value, demoHomeFeed());
    QCOMPARE(m_scheduler->pendingCount(), 0);
}

void TestDemoCatalogRepository::forcedRefreshOnlineLoadsAgain() {
    // An empty feed of version 0 differs from the loaded one in both value and version, so an
    // answer taken from the cache would show.
    m_cache->home().put(s("home"), std::any(HomeFeed()), 0);
    auto run = launch(m_repository->fetchHomeFeed(true));
    QVERIFY(!run->done);
    m_scheduler->advance(900ms);
    QTRY_VERIFY(run->done);
    QCOMPARE(*run->value, demoHomeFeed());
    QCOMPARE(m_cache->home().peek(s("home"))->version, 1);
}

void TestDemoCatalogRepository::offline_data() {
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("forceRefresh");
    QTest::newRow("nothing cached") << false << false;
    QTest::newRow("nothing cached, forced") << false << true;
    QTest::newRow("cached") << true << false;
    QTest::newRow("cached, forced") << true << true;
}

void TestDemoCatalogRepository::offline() {
    QFETCH(bool, cached);
    QFETCH(bool, forceRefresh);
    // Unlike the demo feed, so getting it back proves that the value came from the cache.
    const HomeFeed old({}, {MediaSection(s("old"), s("Old"), {})}, {}, {}, {});
    if (cached) m_cache->home().put(s("home"), std::any(old), 0);
    m_clock->advanceBy(1h);
    // Offline, neither the entry's age of one hour nor the forced flag changes the outcome. A
    // cached feed is returned, a missing one ends in OfflineMiss, and both happen at launch
    // without a scheduled delay.
    m_port->set(false);
    auto run = launch(m_repository->fetchHomeFeed(forceRefresh));
    QVERIFY(run->done);
    QCOMPARE(m_scheduler->pendingCount(), 0);
    if (cached) {
        QVERIFY(!run->error);
        QCOMPARE(*run->value, old);
    } else {
        const auto miss = run->errorAs<OfflineMiss>();
        QVERIFY(miss);
        QCOMPARE(QByteArray(miss->what()), QByteArray("OfflineMiss: content is not available offline"));
        // A miss must not leave an entry behind that a later fetch could take for a feed.
        QCOMPARE(m_cache->home().size(), 0);
    }
}

void TestDemoCatalogRepository::followingSection() {
    const QStringList ten = sectionIds(demoHomeFeed());
    QCOMPARE(ten.size(), 10);
    QCOMPARE(sectionIds(fetchToEnd()), ten);

    // The key ends in the active profile's id. The list mixes a plain id with one that has the
    // artist: prefix, and sg1 must appear just once in the section built from them.
    m_prefs->setStringList(s("favorites.p1"), {s("sg1"), s("artist:ar1")});
    // The first fetch has filled the cache, so this one is answered from there. The extra section
    // is therefore added from the current preferences on the way out, and the stored feed stays at
    // ten sections.
    const HomeFeed feed = fetchToEnd();
    QCOMPARE(sectionIds(feed), ten + QStringList{s("following_new")});
    const MediaSection &following = feed.sections().last();
    QCOMPARE(following.title(), s("New from artists you follow"));
    QStringList items;
    for (const MediaItem &item : following.items()) items.push_back(item.id());
    QCOMPARE(items, QStringList({s("sg1"), s("xsong1"), s("xsong6"), s("xsong11")}));
    QCOMPARE(feed.sliders(), demoHomeFeed().sliders());
    QCOMPARE(feed.history(), demoHomeFeed().history());
    QCOMPARE(feed.featured(), demoHomeFeed().featured());
    QCOMPARE(feed.trending(), demoHomeFeed().trending());

    // The cache and the peek keep the feed as it was fetched.
    QCOMPARE(sectionIds(*m_repository->peekHomeFeed()), ten);
    QCOMPARE(sectionIds(m_cache->home().peekAs<HomeFeed>(s("home")).value()), ten);

    // Another profile follows no one.
    activeProfileId().setValue(s("p2"));
    QCOMPARE(sectionIds(fetchToEnd()), ten);
    activeProfileId().setValue(s("p1"));
}

void TestDemoCatalogRepository::peekBeforeAnything() {
    // With an empty cache the peek gives nullopt; it does not start a load.
    QCOMPARE(m_repository->peekHomeFeed(), std::nullopt);
}

VEL_TEST_MAIN_CORE(TestDemoCatalogRepository)
#include "tst_demo_catalog_repository.moc"
