/*
 * Drives AsyncCache and the types built round it through reads, loads, evictions and restores,
 * with time moved by a FakeClock and most answers given by hand. A read is started with launch(),
 * which hands back a Pending record. settle() then runs the event loop until that record is done,
 * so checks placed between the two see the cache while a load is still waiting. Order checks go
 * through keysOf(), where the least recently used key comes first. Later cases cover AppCache's
 * buckets, typed access, the media item registry and the clearing of the home bucket on a profile
 * change.
 */
#include "core/cache/app_cache.h"
#include "core/cache/async_cache.h"
#include "core/cache/media_item_registry.h"
#include "core/network/active_profile.h"
#include "core/utils/shared_future.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

#include <stdexcept>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

using TextCache = AsyncCache<QString, QString>;

// A loader whose answer the test gives by hand, counting its calls.
struct ManualLoader {
    int calls = 0;
    // Stays open until the test calls setValue or setError, so a test decides when the load ends
    // and can inspect the cache before that.
    SharedFuture<QString> answer;

    TextCache::Loader loader() {
        // The lambda keeps a pointer to this object, so the ManualLoader has to be alive whenever
        // the cache calls the loader.
        return [this]() -> QCoro::Task<QString> {
            ++calls;
            // The copy lives in the coroutine frame. After the suspension nothing reaches through
            // the captured pointer, which belongs to the lambda object and not to the coroutine.
            const SharedFuture<QString> pending = answer;
            co_return co_await pending;
        };
    }
};

// Without a co_return or co_await the lambda is a plain function, so it throws from the call
// itself. A read that wrongly loads then shows up as an error in its Pending record.
TextCache::Loader failIfCalled() {
    return []() -> QCoro::Task<QString> { throw std::logic_error("loader must not run"); };
}

// Waits in real time while events are processed; the FakeClock has no part in it. Returns false on
// timeout, and done covers failed reads as well as successful ones, so callers check error or
// value afterwards.
template<typename T>
bool settle(const std::shared_ptr<Pending<T>> &p) {
    return QTest::qWaitFor([&] { return p->done; }, test::kRealWaitMs);
}

// Lists keys from least to most recently used, so one comparison checks both which entries
// survived and which would be evicted next.
QStringList keysOf(const TextCache &cache) {
    QStringList out;
    for (const auto &[key, entry] : cache.entries()) out << key;
    return out;
}

MediaItem item(const QString &id, const QString &title = QStringLiteral("t")) {
    return MediaItem(id, title, QString(), MediaKind::Song, 1);
}

} // namespace

// Qt Test runs each private slot as a case, and a slot ending in _data supplies the rows for the
// slot it is named after. Caches and clocks are local to a case; the active profile is the shared
// state, and the last case sets it back.
class TestAsyncCache : public QObject {
    Q_OBJECT
private slots:
    void freshHitAnswersOnLaterTurnWithoutLoading();
    void freshnessWindow_data();
    void freshnessWindow();
    void staleHitServesOldValueAndRefreshesOnce();
    void concurrentMissesShareOneLoad_data();
    void concurrentMissesShareOneLoad();
    void forceRefreshJoinsRunningLoad();
    void forceRefreshKeepsEntryUntilLoadSucceeds();
    void loaderThrowingAtOnceFailsTheResult();
    void clearDuringLoadAnswersButStoresNothing();
    void failedBackgroundRefreshKeepsStaleEntry();
    void getProtectsFromEvictionPeekDoesNot();
    void sixtyFifthDetailEvictsLeastRecentlyUsed();
    void versionsOfPutAndLoad();
    void restoreKeepsNewestAndSkipsOnPut();
    void onPutSeesEveryPut();
    void systemTimeChangeDoesNotAgeInProcessEntries();
    void typedAccessOverAnyCache();
    void registryBoundAndOrder();
    void profileSwitchClearsHomeOnly();
};

void TestAsyncCache::freshHitAnswersOnLaterTurnWithoutLoading() {
    FakeClock clock;
    TextCache cache(4, clock);
    cache.put(QStringLiteral("k"), QStringLiteral("v"));
    // The clock has not moved since the put, so the entry has age zero and a load would be a
    // mistake.
    auto p = launch(cache.get(QStringLiteral("k"), failIfCalled()));
    QVERIFY2(!p->done, "a hit must not answer inside the call");
    QVERIFY(settle(p));
    QVERIFY(!p->error);
    QCOMPARE(*p->value, QStringLiteral("v"));
}

void TestAsyncCache::freshnessWindow_data() {
    QTest::addColumn<bool>("restored");
    QTest::addColumn<qint64>("ageMs"); // negative: stamped in the future
    QTest::addColumn<bool>("fresh");
    QTest::newRow("put, just now") << false << 0LL << true;
    // The window is open at its upper end: 299,999 ms is still fresh, while exactly 300,000 ms in
    // the next row is already stale.
    QTest::newRow("put, 299.999 s") << false << 299999LL << true;
    QTest::newRow("put, 300 s") << false << 300000LL << false;
    QTest::newRow("restored, 299 s") << true << 299000LL << true;
    QTest::newRow("restored, 300 s") << true << 300000LL << false;
    QTest::newRow("restored, a day") << true << 86400000LL << false;
    // Subtracting -60,000 ms puts the stamp one minute after now. The age is then below zero,
    // which is under the 300 s limit and counts as fresh.
    QTest::newRow("restored, in the future") << true << -60000LL << true;
}

void TestAsyncCache::freshnessWindow() {
    QFETCH(bool, restored);
    QFETCH(qint64, ageMs);
    QFETCH(bool, fresh);
    FakeClock clock;
    TextCache cache(4, clock);
    if (restored) {
        // A restored entry gets its age from the stamp while the clock stands still: with ageMs
        // 299000 the stamp lies 299 s before now. A put entry gets its age by moving the clock
        // after storing.
        cache.restore(QStringLiteral("k"), QStringLiteral("v"),
                      epochMicrosOf(clock.now()) - std::chrono::milliseconds(ageMs), 0);
    } else {
        cache.put(QStringLiteral("k"), QStringLiteral("v"));
        clock.advanceBy(std::chrono::milliseconds(ageMs));
    }
    QCOMPARE(cache.isFresh(QStringLiteral("k")), fresh);
    QVERIFY(!cache.isFresh(QStringLiteral("absent")));
}

void TestAsyncCache::staleHitServesOldValueAndRefreshesOnce() {
    FakeClock clock;
    TextCache cache(4, clock);
    cache.put(QStringLiteral("k"), QStringLiteral("old"));
    // Exactly 300 s is the first age that counts as stale.
    clock.advanceBy(300s);
    ManualLoader load;

    auto first = launch(cache.get(QStringLiteral("k"), load.loader()));
    // The refresh starts within the get() call, so the count is already 1 before the event loop
    // has turned.
    QCOMPARE(load.calls, 1);
    QVERIFY(settle(first));
    QCOMPARE(*first->value, QStringLiteral("old"));

    // The first refresh is still waiting for its answer, so this stale read must return the old
    // value without starting another load.
    auto second = launch(cache.get(QStringLiteral("k"), load.loader()));
    QVERIFY(settle(second));
    QCOMPARE(*second->value, QStringLiteral("old"));
    QCOMPARE(load.calls, 1);

    load.answer.setValue(QStringLiteral("new"));
    // Both readers were answered with the old value and nobody awaits the refresh, so its end is
    // seen by polling isLoading().
    QVERIFY(QTest::qWaitFor([&] { return !cache.isLoading(QStringLiteral("k")); }, test::kRealWaitMs));
    QCOMPARE(cache.peek(QStringLiteral("k"))->value, QStringLiteral("new"));
    // Storing the refreshed value stamps it with the current time, which ends the staleness
    // without the clock being moved.
    QVERIFY(cache.isFresh(QStringLiteral("k")));
}

void TestAsyncCache::concurrentMissesShareOneLoad_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("success") << false;
    QTest::newRow("failure") << true;
}

void TestAsyncCache::concurrentMissesShareOneLoad() {
    QFETCH(bool, fails);
    FakeClock clock;
    TextCache cache(4, clock);
    ManualLoader load;
    auto a = launch(cache.get(QStringLiteral("k"), load.loader()));
    auto b = launch(cache.get(QStringLiteral("k"), load.loader()));
    // Checked while the answer is still open: the second miss has to find the running load of the
    // first.
    QCOMPARE(load.calls, 1);
    if (fails) load.answer.setError(std::make_exception_ptr(std::runtime_error("down")));
    else load.answer.setValue(QStringLiteral("v"));
    QVERIFY(settle(a));
    QVERIFY(settle(b));
    if (fails) {
        QVERIFY(a->errorAs<std::runtime_error>());
        QVERIFY(b->errorAs<std::runtime_error>());
        // A failed load reaches both waiters but must not leave an entry behind, or later reads
        // would hit something that was not loaded.
        QVERIFY(!cache.contains(QStringLiteral("k")));
    } else {
        QCOMPARE(*a->value, QStringLiteral("v"));
        QCOMPARE(*b->value, QStringLiteral("v"));
        QCOMPARE(cache.peek(QStringLiteral("k"))->value, QStringLiteral("v"));
    }
    // The loading slot has to be freed after failure as well as success, otherwise later reads
    // would join a load that has ended.
    QVERIFY(!cache.isLoading(QStringLiteral("k")));
}

void TestAsyncCache::forceRefreshJoinsRunningLoad() {
    FakeClock clock;
    TextCache cache(4, clock);
    ManualLoader load;
    auto a = launch(cache.get(QStringLiteral("k"), load.loader()));
    // Forcing skips a stored entry, not a load already under way: the forced read joins the first
    // one, so the loader count stays at 1.
    auto b = launch(cache.get(QStringLiteral("k"), load.loader(), true));
    QCOMPARE(load.calls, 1);
    load.answer.setValue(QStringLiteral("v"));
    QVERIFY(settle(a) && settle(b));
    QCOMPARE(*b->value, QStringLiteral("v"));
}

void TestAsyncCache::forceRefreshKeepsEntryUntilLoadSucceeds() {
    FakeClock clock;
    TextCache cache(4, clock);
    cache.put(QStringLiteral("a"), QStringLiteral("old"));
    cache.put(QStringLiteral("b"), QStringLiteral("b"));

    ManualLoader failing;
    // The entry for "a" is fresh, so only the force flag makes this read call the loader. Its
    // caller waits for the load and sees the failure instead of the old value.
    auto f = launch(cache.get(QStringLiteral("a"), failing.loader(), true));
    // The forced read leaves the entry and its place alone.
    QCOMPARE(keysOf(cache), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    failing.answer.setError(std::make_exception_ptr(std::runtime_error("down")));
    QVERIFY(settle(f));
    QVERIFY(f->errorAs<std::runtime_error>());
    QCOMPARE(cache.peek(QStringLiteral("a"))->value, QStringLiteral("old"));

    ManualLoader ok;
    auto g = launch(cache.get(QStringLiteral("a"), ok.loader(), true));
    QCOMPARE(cache.peek(QStringLiteral("a"))->value, QStringLiteral("old"));
    ok.answer.setValue(QStringLiteral("new"));
    QVERIFY(settle(g));
    QCOMPARE(*g->value, QStringLiteral("new"));
    // Only the successful load counts as a store, and it makes "a" the newest, turning the order
    // a, b into b, a.
    QCOMPARE(keysOf(cache), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

void TestAsyncCache::loaderThrowingAtOnceFailsTheResult() {
    FakeClock clock;
    TextCache cache(4, clock);
    // A plain function that throws before it returns a task.
    TextCache::Loader throwsNow = []() -> QCoro::Task<QString> { throw std::runtime_error("at once"); };
    // Declared outside the try block because the result is examined after it; the block only
    // proves that the exception does not leave get().
    std::shared_ptr<Pending<QString>> p;
    try {
        p = launch(cache.get(QStringLiteral("k"), throwsNow));
    } catch (...) {
        QFAIL("get() itself must not throw");
    }
    QVERIFY(settle(p));
    QVERIFY(p->errorAs<std::runtime_error>());
    QVERIFY(!cache.isLoading(QStringLiteral("k")));

    // A coroutine that throws before its first suspension behaves the same.
    TextCache::Loader throwsBeforeTask = []() -> QCoro::Task<QString> {
        throw std::runtime_error("before");
        // Not reached, but its presence makes the lambda a coroutine, so the exception is held by
        // the returned task instead of leaving the call.
        co_return QString();
    };
    auto q = launch(cache.get(QStringLiteral("j"), throwsBeforeTask));
    QVERIFY(settle(q));
    QVERIFY(q->errorAs<std::runtime_error>());
}

void TestAsyncCache::clearDuringLoadAnswersButStoresNothing() {
    FakeClock clock;
    TextCache cache(4, clock);
    ManualLoader load;
    auto p = launch(cache.get(QStringLiteral("k"), load.loader()));
    cache.clear();
    // clear() gives up the loading slot at once, although the loader is still waiting and its
    // reader will still get an answer.
    QVERIFY(!cache.isLoading(QStringLiteral("k")));
    load.answer.setValue(QStringLiteral("v"));
    QVERIFY(settle(p));
    QCOMPARE(*p->value, QStringLiteral("v"));
    QVERIFY(!cache.contains(QStringLiteral("k")));

    // A load started after the clear owns the slot; the earlier one does not store.
    ManualLoader first, second;
    auto a = launch(cache.get(QStringLiteral("k"), first.loader()));
    cache.clear();
    auto b = launch(cache.get(QStringLiteral("k"), second.loader()));
    first.answer.setValue(QStringLiteral("first"));
    QVERIFY(settle(a));
    // The first load has finished while the second is still open. If it stored its value, the
    // cache would hold data from before the clear.
    QVERIFY(!cache.contains(QStringLiteral("k")));
    second.answer.setValue(QStringLiteral("second"));
    QVERIFY(settle(b));
    QCOMPARE(cache.peek(QStringLiteral("k"))->value, QStringLiteral("second"));
}

void TestAsyncCache::failedBackgroundRefreshKeepsStaleEntry() {
    FakeClock clock;
    TextCache cache(4, clock);
    cache.put(QStringLiteral("k"), QStringLiteral("old"));
    // At 301 s the entry is stale, so the read answers "old" and the refresh fails later, out of
    // the reader's sight.
    clock.advanceBy(301s);
    ManualLoader load;
    auto p = launch(cache.get(QStringLiteral("k"), load.loader()));
    QVERIFY(settle(p));
    QCOMPARE(*p->value, QStringLiteral("old"));
    load.answer.setError(std::make_exception_ptr(std::runtime_error("down")));
    QVERIFY(QTest::qWaitFor([&] { return !cache.isLoading(QStringLiteral("k")); }, test::kRealWaitMs));
    QCOMPARE(cache.peek(QStringLiteral("k"))->value, QStringLiteral("old"));
    // The next read tries again.
    ManualLoader again;
    auto q = launch(cache.get(QStringLiteral("k"), again.loader()));
    // A failed refresh leaves the entry stale and frees the slot, so the very next read calls its
    // loader.
    QCOMPARE(again.calls, 1);
    again.answer.setValue(QStringLiteral("new"));
    QVERIFY(settle(q));
}

void TestAsyncCache::getProtectsFromEvictionPeekDoesNot() {
    FakeClock clock;
    AppCache app(clock);
    AnyCache &home = app.home();
    // Four puts fill the home bucket, so the fifth key further down must push one out.
    for (const char *k : {"a", "b", "c", "d"}) home.put(QString::fromLatin1(k), QString::fromLatin1(k));
    // No loader is needed because the entry is fresh. The read leaves the order b, c, d, a.
    auto p = launch(home.get(QStringLiteral("a"), nullptr)); // "a" becomes the newest
    QVERIFY(settle(p));
    (void)home.peek(QStringLiteral("b"));                    // "b" stays the oldest
    home.put(QStringLiteral("e"), QStringLiteral("e"));
    QVERIFY(home.contains(QStringLiteral("a")));
    QVERIFY(!home.contains(QStringLiteral("b")));
    QCOMPARE(home.size(), AppCache::kHomeEntries);
}

void TestAsyncCache::sixtyFifthDetailEvictsLeastRecentlyUsed() {
    FakeClock clock;
    AppCache app(clock);
    AnyCache &details = app.details();
    QCOMPARE(details.maxEntries(), 64);
    QCOMPARE(app.explore().maxEntries(), 32);
    for (int i = 0; i < 64; ++i) details.put(QStringLiteral("track:%1").arg(i), i);
    // Moves "track:0" from the oldest place to the newest, which leaves "track:1" as the next to
    // go when a 65th key arrives.
    auto touch = launch(details.getAs<int>(QStringLiteral("track:0"), {}));
    QVERIFY(settle(touch));
    details.put(QStringLiteral("track:64"), 64);
    QCOMPARE(details.size(), 64);
    QVERIFY(details.contains(QStringLiteral("track:0")));
    QVERIFY(!details.contains(QStringLiteral("track:1")));
    // "track:0" moved to the back and "track:1" was evicted, so "track:2" is now the oldest.
    QCOMPARE(details.entries().front().first, QStringLiteral("track:2"));
    QCOMPARE(details.entries().back().first, QStringLiteral("track:64"));
}

void TestAsyncCache::versionsOfPutAndLoad() {
    FakeClock clock;
    TextCache cache(4, clock);
    cache.put(QStringLiteral("a"), QStringLiteral("a"), 1);
    QCOMPARE(cache.peek(QStringLiteral("a"))->version, 1);
    QCOMPARE(cache.peek(QStringLiteral("a"))->storedAt, epochMicrosOf(clock.now()));
    ManualLoader load;
    auto p = launch(cache.get(QStringLiteral("b"), load.loader()));
    load.answer.setValue(QStringLiteral("b"));
    QVERIFY(settle(p));
    // A loader returns only a value, so what it stores gets version 0; a put can name its own, as
    // with 1 above.
    QCOMPARE(cache.peek(QStringLiteral("b"))->version, 0);
}

void TestAsyncCache::restoreKeepsNewestAndSkipsOnPut() {
    FakeClock clock;
    TextCache cache(4, clock);
    int puts = 0;
    cache.setOnPut([&](const QString &, const TextCache::Entry &) { ++puts; });
    const EpochMicros stamp = epochMicrosOf(clock.now()) - 1h;
    for (int i = 0; i < 6; ++i) cache.restore(QString::number(i), QString::number(i), stamp, 3);
    QCOMPARE(puts, 0);
    // Six restores into room for four: "0" and "1" are pushed out, just as puts would do it.
    QCOMPARE(keysOf(cache), (QStringList{"2", "3", "4", "5"}));
    QCOMPARE(cache.peek(QStringLiteral("5"))->storedAt, stamp);
    QCOMPARE(cache.peek(QStringLiteral("5"))->version, 3);
    // Restoring a held key replaces it and makes it the newest.
    cache.restore(QStringLiteral("2"), QStringLiteral("again"), stamp, 0);
    QCOMPARE(keysOf(cache), (QStringList{"3", "4", "5", "2"}));
    QCOMPARE(cache.peek(QStringLiteral("2"))->value, QStringLiteral("again"));
}

void TestAsyncCache::onPutSeesEveryPut() {
    FakeClock clock;
    // With room for one entry, storing "b" evicts "a". The callback must still have seen both, the
    // loaded value included.
    TextCache cache(1, clock);
    QList<std::tuple<QString, QString, int>> seen;
    cache.setOnPut([&](const QString &key, const TextCache::Entry &e) { seen.append({key, e.value, e.version}); });
    cache.put(QStringLiteral("a"), QStringLiteral("1"), 2);
    ManualLoader load;
    auto p = launch(cache.get(QStringLiteral("b"), load.loader()));
    load.answer.setValue(QStringLiteral("2"));
    QVERIFY(settle(p));
    QCOMPARE(seen, (QList<std::tuple<QString, QString, int>>{{"a", "1", 2}, {"b", "2", 0}}));
}

void TestAsyncCache::systemTimeChangeDoesNotAgeInProcessEntries() {
    FakeClock clock;
    TextCache cache(4, clock);
    cache.put(QStringLiteral("put"), QStringLiteral("v"));
    cache.restore(QStringLiteral("restored"), QStringLiteral("v"), epochMicrosOf(clock.now()), 0);
    // Moves only the wall time. The restored entry is aged by its wall stamp and becomes two hours
    // old, while the put entry's age does not follow the shift.
    clock.shiftWall(2h);
    QVERIFY(cache.isFresh(QStringLiteral("put")));
    QVERIFY(!cache.isFresh(QStringLiteral("restored")));
}

void TestAsyncCache::typedAccessOverAnyCache() {
    FakeClock clock;
    AnyCache cache(4, clock);
    int calls = 0;
    std::function<QCoro::Task<QList<MediaItem>>()> loader = [&]() -> QCoro::Task<QList<MediaItem>> {
        ++calls;
        co_return QList<MediaItem>{item(QStringLiteral("1"))};
    };
    auto p = launch(cache.getAs<QList<MediaItem>>(QStringLiteral("audioRelated:1"), loader));
    QVERIFY(settle(p));
    QCOMPARE(p->value->size(), 1);
    QCOMPARE(cache.peekAs<QList<MediaItem>>(QStringLiteral("audioRelated:1"))->front().id(), QStringLiteral("1"));
    QVERIFY(!cache.peekAs<QList<MediaItem>>(QStringLiteral("absent")));
    auto q = launch(cache.getAs<QList<MediaItem>>(QStringLiteral("audioRelated:1"), loader));
    QVERIFY(settle(q));
    QCOMPARE(calls, 1);
    // The key is held and fresh, so the empty loader is not needed. Asking for the wrong type
    // fails through the result, not by throwing from getAs().
    auto wrong = launch(cache.getAs<int>(QStringLiteral("audioRelated:1"), {}));
    QVERIFY(settle(wrong));
    QVERIFY(wrong->errorAs<std::bad_any_cast>());
}

void TestAsyncCache::registryBoundAndOrder() {
    MediaItemRegistry registry;
    QCOMPARE(registry.capacity(), 512);
    for (int i = 0; i < 512; ++i) registry.registerItem(item(QString::number(i)));
    QCOMPARE(registry.size(), 512);
    // lookup leaves the order alone: "0" is still the oldest and goes first.
    QVERIFY(registry.lookup(QStringLiteral("0")));
    // Registering an id again replaces the item and makes it the newest.
    registry.registerItem(item(QStringLiteral("1"), QStringLiteral("renamed")));
    // The order is now 0, 2, 3 up to 511, then 1. Adding "512" pushes out "0" and "513" pushes out
    // "2", so "3" leads and the last three are 1, 512, 513.
    registry.registerAll({item(QStringLiteral("512")), item(QStringLiteral("513"))});
    QCOMPARE(registry.size(), 512);
    QVERIFY(!registry.lookup(QStringLiteral("0")));
    QVERIFY(!registry.lookup(QStringLiteral("2")));
    QCOMPARE(registry.lookup(QStringLiteral("1"))->title(), QStringLiteral("renamed"));
    const QList<MediaItem> items = registry.items();
    QCOMPARE(items.front().id(), QStringLiteral("3"));
    QCOMPARE(items.at(items.size() - 3).id(), QStringLiteral("1"));
    QCOMPARE(items.back().id(), QStringLiteral("513"));
    const auto map = registry.byId();
    QCOMPARE(map.size(), 512);
    QCOMPARE(map.value(QStringLiteral("1")).title(), QStringLiteral("renamed"));
    QVERIFY(!registry.lookup(QStringLiteral("nope")));
}

void TestAsyncCache::profileSwitchClearsHomeOnly() {
    FakeClock clock;
    AppCache app(clock);
    app.home().put(QStringLiteral("home"), 1);
    app.details().put(QStringLiteral("track:1"), 1);
    app.explore().put(QStringLiteral("years"), QList<int>{2020});
    ActiveProfileId &profile = activeProfileId();
    const auto connection = followProfileSwitches(app, profile);
    profile.setValue(QStringLiteral("p2"));
    // No event loop turn lies between the switch and this check, so the clearing has to happen
    // inside setValue().
    QCOMPARE(app.home().size(), 0);
    QCOMPARE(app.details().size(), 1);
    QCOMPARE(app.explore().size(), 1);
    app.home().put(QStringLiteral("home"), 2);
    profile.setValue(QStringLiteral("p2")); // no change, no clear
    QCOMPARE(app.home().size(), 1);
    // The link goes first because the cache is local to this case. The initial id is then put back
    // for whatever uses the shared profile next.
    QObject::disconnect(connection);
    profile.setValue(QString::fromLatin1(ActiveProfileId::kInitialId));
}

VEL_TEST_MAIN_CORE(TestAsyncCache)
#include "tst_async_cache.moc"
