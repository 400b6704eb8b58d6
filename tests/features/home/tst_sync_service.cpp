/*
 * Drives the sync service against a hand-moved clock, scheduler and connectivity port, so that
 * cache age and network delay cost no real time. Typically a test puts a feed under the key
 * "home", launches a revalidation, lets the scheduler pass the loader's 100 ms and then looks at
 * the cache entry, the pending feed and the changed signal. A stale entry of the catalog's version
 * is replaced without a signal, while a version mismatch holds the fetched feed as pending until
 * applyPending stores it. The last test reads offline items out of the details cache by scope
 * instead.
 */
#include "core/cache/app_cache.h"
#include "core/data/detail_bundles.h"
#include "core/sync/connectivity.h"
#include "core/sync/offline_catalog.h"
#include "features/home/sync_service.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <stdexcept>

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

// The name is all that differs between two of these feeds, so comparing feeds tells which one the
// cache or the pending slot holds.
HomeFeed feedNamed(const char *name) {
    return HomeFeed({}, {MediaSection(s(name), s(name), {})}, {}, {}, {});
}

// Shared between a test and the loader: the test sets fail and feed, the loader raises calls.
struct LoaderState {
    int calls = 0;
    bool fail = false;
    HomeFeed feed = feedNamed("fetched");
};

// A loader that answers 100 ms after it is called, like a network would.
QCoro::Task<HomeFeed> load(Scheduler *scheduler, LoaderState *state) {
    // Counted before the wait, so a load that fails afterwards still counts as one call.
    ++state->calls;
    co_await delay(*scheduler, 100ms);
    // Both fail and feed are read after the delay, so what counts is their value when the load
    // resumes, not when it was called.
    if (state->fail) throw std::runtime_error("the service is down");
    HomeFeed out = state->feed;
    co_return out;
}

MediaItem item(const char *id, MediaKind kind) {
    return MediaItem(s(id), s("T"), s("S"), kind, 1);
}

QStringList idsOf(const QList<MediaItem> &items) {
    QStringList ids;
    for (const MediaItem &i : items) ids.push_back(i.id());
    return ids;
}

} // namespace

class TestSyncService : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void revalidate_data();
    void revalidate();
    void applyPendingStoresWithCatalogVersion();
    void applyPendingWithoutPendingDoesNothing();
    void oneRevalidationAtATime();
    void loaderFailureChangesNothing();
    void applyWhileBusy();
    void offlineItems();

private:
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<AppCache> m_cache;
    std::unique_ptr<FakePort> m_port;
    std::unique_ptr<ConnectivityStatus> m_connectivity;
    std::unique_ptr<LoaderState> m_loader;
    std::unique_ptr<SyncService> m_sync;

    AnyCache &home() { return m_cache->home(); }
    // The tests dereference the result unchecked, so an entry must have been put first.
    std::optional<HomeFeed> cachedFeed() { return home().peekAs<HomeFeed>(s("home")); }
    // Runs one revalidation from start to finish. The launch comes first because the loader's
    // delay has to be queued before the scheduler moves past it. An error that reaches the caller
    // fails the check, so loader failures have to be absorbed by the service.
    void revalidateToEnd() {
        auto run = launch(m_sync->revalidateHomeFeed());
        m_scheduler->advance(100ms);
        QTRY_VERIFY(run->done);
        QVERIFY(!run->error);
    }
};

void TestSyncService::cleanup() {
    // Each depends on the ones made before it.
    m_sync.reset();
    // The loader inside m_sync keeps a bare pointer to this state, so it can go only once the
    // service is gone.
    m_loader.reset();
    m_connectivity.reset();
    m_port.reset();
    m_cache.reset();
    m_scheduler.reset();
    m_clock.reset();
}

// Qt Test calls this before every test function and again for every data row, so no row sees
// another row's cache or call count.
void TestSyncService::init() {
    m_clock = std::make_unique<FakeClock>();
    m_scheduler = std::make_unique<FakeScheduler>(*m_clock);
    m_cache = std::make_unique<AppCache>(*m_clock);
    m_port = std::make_unique<FakePort>();
    m_connectivity = std::make_unique<ConnectivityStatus>(*m_port);
    m_connectivity->attach();
    m_loader = std::make_unique<LoaderState>();
    // The service gets bare pointers and the fixture keeps ownership. The lambda only forwards to
    // load(), whose pointer parameters live in the coroutine's own frame, so nothing is read from
    // the captures after the wait.
    m_sync = std::make_unique<SyncService>(SyncService::Dependencies{
        .cache = m_cache.get(),
        .catalog = &demoRemoteCatalog(),
        .connectivity = m_connectivity.get(),
        .loader = [scheduler = m_scheduler.get(), state = m_loader.get()] { return load(scheduler, state); },
    });
}

void TestSyncService::revalidate_data() {
    QTest::addColumn<bool>("online");
    // -1: nothing cached.
    QTest::addColumn<int>("cachedVersion");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<int>("fetches");
    QTest::addColumn<bool>("replacedSilently");
    QTest::addColumn<bool>("pending");

    // 400 s is past the freshness limit, yet being offline keeps the loader from being called.
    QTest::newRow("offline") << false << 1 << 400 << 0 << false << false;
    QTest::newRow("offline, other version") << false << 0 << 0 << 0 << false << false;
    // Revalidation only renews an entry that exists; an empty cache causes no fetch even when
    // online.
    QTest::newRow("nothing cached") << true << -1 << 0 << 0 << false << false;
    // This row and the next pin the limit: at 299 s an entry is still fresh, at 300 s it is stale.
    QTest::newRow("fresh, current") << true << 1 << 299 << 0 << false << false;
    QTest::newRow("stale, current") << true << 1 << 300 << 1 << true << false;
    QTest::newRow("fresh, other version") << true << 0 << 0 << 1 << false << true;
    // A version above the catalog's 1 is a mismatch too, and the mismatch outweighs staleness: the
    // feed goes to pending instead of replacing the entry.
    QTest::newRow("stale, newer version") << true << 2 << 900 << 1 << false << true;
}

void TestSyncService::revalidate() {
    QFETCH(bool, online);
    QFETCH(int, cachedVersion);
    QFETCH(int, ageSeconds);
    QFETCH(int, fetches);
    QFETCH(bool, replacedSilently);
    QFETCH(bool, pending);

    const HomeFeed cached = feedNamed("cached");
    if (cachedVersion >= 0) home().put(s("home"), std::any(cached), cachedVersion);
    // The clock moves after the put, which is what gives the entry its age.
    m_clock->advanceBy(std::chrono::seconds(ageSeconds));
    m_port->set(online);
    QSignalSpy changed(m_sync.get(), &SyncService::changed);

    revalidateToEnd();

    QCOMPARE(m_loader->calls, fetches);
    QVERIFY(!m_sync->isBusy());
    QCOMPARE(m_sync->hasPending(), pending);
    // Only a pending feed is announced; a silent replacement must not emit changed.
    QCOMPARE(changed.size(), pending ? 1 : 0);
    QCOMPARE(m_sync->appliedCount(), 0);
    // There is no entry to look at in this case, and the peek below is dereferenced unchecked.
    if (cachedVersion < 0) {
        QCOMPARE(home().size(), 0);
        return;
    }
    const auto entry = home().peek(s("home"));
    QCOMPARE(std::any_cast<HomeFeed>(entry->value), replacedSilently ? m_loader->feed : cached);
    QCOMPARE(entry->version, replacedSilently ? 1 : cachedVersion);
    if (replacedSilently) {
        // The replacement carries the current time, so its age starts again from zero.
        QCOMPARE(entry->storedAt, epochMicrosOf(m_clock->now()));
        QVERIFY(home().isFresh(s("home")));
    }
    if (pending) {
        QCOMPARE(*m_sync->pendingFeed(), m_loader->feed);
        QCOMPARE(m_sync->pendingVersion(), 1);
    }
}

void TestSyncService::applyPendingStoresWithCatalogVersion() {
    // Stored without a version; the pending result below shows that this does not count as the
    // catalog's version.
    home().put(s("home"), std::any(feedNamed("cached")));
    revalidateToEnd();
    QVERIFY(m_sync->hasPending());
    QSignalSpy changed(m_sync.get(), &SyncService::changed);
    // Separates the time of the fetch from the time of applying, so the storedAt check below shows
    // that the latter is recorded.
    m_clock->advanceBy(10s);

    m_sync->applyPending();
    QCOMPARE(changed.size(), 1);
    QVERIFY(!m_sync->hasPending());
    QCOMPARE(m_sync->appliedCount(), 1);
    const auto entry = home().peek(s("home"));
    QCOMPARE(std::any_cast<HomeFeed>(entry->value), m_loader->feed);
    QCOMPARE(entry->version, 1);
    QCOMPARE(entry->storedAt, epochMicrosOf(m_clock->now()));

    // Now current and fresh: nothing more to fetch.
    revalidateToEnd();
    QCOMPARE(m_loader->calls, 1);
}

void TestSyncService::applyPendingWithoutPendingDoesNothing() {
    home().put(s("home"), std::any(feedNamed("cached")), 1);
    QSignalSpy changed(m_sync.get(), &SyncService::changed);
    m_sync->applyPending();
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_sync->appliedCount(), 0);
    QCOMPARE(*cachedFeed(), feedNamed("cached"));
}

void TestSyncService::oneRevalidationAtATime() {
    home().put(s("home"), std::any(feedNamed("cached")), 1);
    // One second past the 300 s limit, so the entry is stale and the first call really fetches.
    m_clock->advanceBy(301s);
    auto first = launch(m_sync->revalidateHomeFeed());
    QVERIFY(m_sync->isBusy());
    auto second = launch(m_sync->revalidateHomeFeed());
    // The scheduler has not moved yet, so the second call returned at once instead of waiting for
    // the first.
    QVERIFY(second->done);
    m_scheduler->advance(100ms);
    QTRY_VERIFY(first->done);
    QCOMPARE(m_loader->calls, 1);
    QVERIFY(!m_sync->isBusy());
}

void TestSyncService::loaderFailureChangesNothing() {
    // Version 0 differs from the catalog's 1, which forces a fetch although the entry is brand
    // new.
    home().put(s("home"), std::any(feedNamed("cached")), 0);
    m_loader->fail = true;
    QSignalSpy changed(m_sync.get(), &SyncService::changed);
    revalidateToEnd();
    QCOMPARE(m_loader->calls, 1);
    QVERIFY(!m_sync->isBusy());
    QVERIFY(!m_sync->hasPending());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(home().peek(s("home"))->version, 0);
    QCOMPARE(*cachedFeed(), feedNamed("cached"));

    // The next revalidation tries again.
    m_loader->fail = false;
    revalidateToEnd();
    QVERIFY(m_sync->hasPending());
}

void TestSyncService::applyWhileBusy() {
    home().put(s("home"), std::any(feedNamed("cached")), 0);
    revalidateToEnd();
    // The first result was already copied out as "fetched", so the new name marks what the second
    // load brings.
    m_loader->feed = feedNamed("second");
    // The second revalidation read the entry while it was still of version 0.
    auto run = launch(m_sync->revalidateHomeFeed());
    QVERIFY(m_sync->isBusy());
    // Stores "fetched" while the second load is still waiting.
    m_sync->applyPending();
    QCOMPARE(*cachedFeed(), feedNamed("fetched"));
    m_scheduler->advance(100ms);
    QTRY_VERIFY(run->done);
    // The late result does not overwrite the feed just applied: it becomes pending again, and the
    // cache keeps "fetched".
    QVERIFY(m_sync->hasPending());
    QCOMPARE(*m_sync->pendingFeed(), feedNamed("second"));
    QCOMPARE(*cachedFeed(), feedNamed("fetched"));
    QCOMPARE(m_sync->appliedCount(), 1);
}

void TestSyncService::offlineItems() {
    AnyCache &details = m_cache->details();
    const QString scope = s("u7:p1");
    // Builds keys of the form scope|type:id, for example "u7:p1|track:sg1".
    const auto mine = [&](const char *key) { return scope + u'|' + s(key); };
    QCOMPARE(cachedOfflineItems(*m_cache, scope), QList<MediaItem>());
    details.put(mine("track:sg1"), std::any(TrackBundle(item("sg1", MediaKind::Song), {}, {}, {}, item("ar1", MediaKind::Artist))));
    details.put(mine("audioRelated:sg1"), std::any(QList<MediaItem>{item("sg2", MediaKind::Song)}));
    // Only the track itself is listed. The artist inside its bundle and the related song sg2 do
    // not count as held.
    QCOMPARE(idsOf(cachedOfflineItems(*m_cache, scope)), QStringList({s("sg1")}));

    details.put(mine("movie:mv1"), std::any(item("mv1", MediaKind::Movie)));
    details.put(mine("series:sr1"), std::any(SeriesBundle(item("sr1", MediaKind::Series), {})));
    details.put(mine("podcast:pc1"), std::any(PodcastBundle(item("pc1", MediaKind::Podcast), {}, {})));
    details.put(mine("artist:ar1"), std::any(ArtistBundle(item("ar1", MediaKind::Artist), std::nullopt, {}, {})));
    details.put(mine("album:al1"), std::any(AlbumBundle(item("al1", MediaKind::Album), {})));
    // The same song under a second key: listed once, where the older entry stands.
    details.put(mine("track:sg1?v=2"), std::any(TrackBundle(item("sg1", MediaKind::Song), {}, {}, {})));
    // What others opened: another account's, another profile's, the guest's,
    // a scope that merely begins like this one.
    details.put(s("u8:p1|movie:mv9"), std::any(item("mv9", MediaKind::Movie)));
    details.put(s("u7:p2|movie:mv8"), std::any(item("mv8", MediaKind::Movie)));
    details.put(s("guest:p1|movie:mv7"), std::any(item("mv7", MediaKind::Movie)));
    // "u7:p10" starts with "u7:p1", so a match has to include the separator after the scope.
    details.put(s("u7:p10|movie:mv6"), std::any(item("mv6", MediaKind::Movie)));
    QCOMPARE(idsOf(cachedOfflineItems(*m_cache, scope)),
             QStringList({s("sg1"), s("mv1"), s("sr1"), s("pc1"), s("ar1"), s("al1")}));
    QCOMPARE(idsOf(cachedOfflineItems(*m_cache, s("u8:p1"))), QStringList({s("mv9")}));
    // The sample source keeps its entries without a scope: anyone's.
    details.put(s("movie:mv5"), std::any(item("mv5", MediaKind::Movie)));
    QCOMPARE(idsOf(cachedOfflineItems(*m_cache, s("u8:p1"))), QStringList({s("mv9"), s("mv5")}));
    // What the device holds, whoever opened it: every scope's, each id once.
    details.put(s("u8:p1|track:sg1"), std::any(TrackBundle(item("sg1", MediaKind::Song), {}, {}, {})));
    // Without a scope the items come in the order they were stored, and the second sg1 adds
    // nothing.
    QCOMPARE(idsOf(cachedOfflineItems(*m_cache)), QStringList({s("sg1"), s("mv1"), s("sr1"), s("pc1"), s("ar1"), s("al1"),
                                                               s("mv9"), s("mv8"), s("mv7"), s("mv6"), s("mv5")}));
}

VEL_TEST_MAIN_CORE(TestSyncService)
#include "tst_sync_service.moc"
