/*
 * Checks how a queue is saved and brought back: the JSON form of a snapshot, the rules for reading
 * it, its age limit, and the coordinator that delays, merges and drops saves. A snapshot is
 * written as text into a PreferencesStore under one key per scope, and returns through
 * QueueStore::load() and restoreQueueFromSnapshot() into a PlaybackQueue. Time comes from a
 * FakeClock and timers from a FakeScheduler on that clock, so a delay passes when a test advances
 * it. The quit case uses a store on disk, since it needs a second reader of the same data.
 */
#include "core/playback/queue/queue_store.h"
#include "core/storage/preferences_store.h"
#include "core/utils/logging.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;
using vel::test::FakeClock;
using vel::test::FakeScheduler;

namespace {

// A scope's snapshot lies under "queue." followed by the scope, so the two constants must change
// together. The tests use kKey to plant and inspect the raw text behind QueueStore's back.
const QString kScope = QStringLiteral("p1");
const QString kKey = QStringLiteral("queue.p1");

MediaItem item(const char *id, MediaKind kind = MediaKind::Song) {
    return MediaItem(QString::fromLatin1(id), QStringLiteral("Title"), QStringLiteral("Sub"), kind, 3);
}

// Gives an item an address, so that tests can show it is dropped both when a snapshot is written
// and when it is read.
MediaItem withSource(const MediaItem &i) {
    return i.copyWith({.source = MediaSource(QUrl(QStringLiteral("https://cdn.example/a.mp3?sig=1")), std::nullopt,
                                             std::chrono::seconds(90))});
}

// A snapshot of [A] B C with history H, as an older build wrote it: ids only.
Json idsOnlySnapshot(const FakeClock &clock, Millis age = 0ms) {
    // The repeat mode and both flags differ from those of a fresh queue, so a restore that skipped
    // one of them would show.
    Json j = Json::object();
    j["currentId"] = "A";
    j["upcomingIds"] = Json::array({"B", "X", "C"});
    j["historyIds"] = Json::array({"H"});
    j["repeatMode"] = "all";
    j["shuffleEnabled"] = true;
    j["autoQueueEnabled"] = false;
    // A positive age puts the save time before the fake clock's present, a negative one after it.
    j["savedAt"] = json::toStd(formatSnapshotTime(epochMicrosOf(clock.now()) - age));
    j["positionMs"] = 1500;
    j["intent"] = "userPaused";
    return j;
}

// The lookup for snapshots that hold ids only. It has no X, so the X in idsOnlySnapshot() is an id
// that cannot be resolved.
QHash<QString, MediaItem> knownItems() {
    QHash<QString, MediaItem> c;
    for (const char *id : {"A", "B", "C", "H"}) c.insert(QString::fromLatin1(id), item(id));
    return c;
}

QStringList idsOf(const QList<MediaItem> &items) {
    QStringList out;
    for (const auto &i : items) out << i.id();
    return out;
}

// Goes past QueueStore and writes the text directly, so a test can store forms that a save would
// not produce.
void store(PreferencesStore &prefs, const Json &j) { prefs.setString(kKey, QString::fromStdString(json::dump(j))); }

} // namespace

class TestQueuePersistence : public QObject {
    Q_OBJECT
private slots:
    void jsonForm();
    void savedAtText();
    void readRules_data();
    void readRules();
    void validity_data();
    void validity();
    void unreadableTextIsAbsentAndKept();
    void restoreFromIdsOnly();
    void restoreWithoutAnyCurrentItem();
    void restoredItemsHaveNoSource();
    void burstOfChangesWritesOnce();
    void requestsOutsideTheWiredOpenStateAreDropped();
    void quitFlushWritesThePendingSnapshot();
};

void TestQueuePersistence::jsonForm() {
    QueueSnapshot s;
    s.currentId = QStringLiteral("A");
    s.upcomingIds = {QStringLiteral("B")};
    s.historyIds = {};
    s.repeatMode = RepeatMode::one;
    // The value ends in 456 microseconds, so the round trip below would fail if the text kept only
    // milliseconds.
    s.savedAt = EpochMicros(Micros(1'714'597'623'123'456));
    s.positionMs = 42;
    s.intent = PlaybackIntent::playing;
    // With no items set, the item keys are left out altogether. The names are compared in
    // sequence, so the JSON type has to keep insertion order.
    const Json bare = s.toJson();
    std::vector<std::string> keys;
    for (const auto &[k, v] : bare.items()) keys.push_back(k);
    QCOMPARE(keys, (std::vector<std::string>{"currentId", "upcomingIds", "historyIds", "repeatMode", "shuffleEnabled",
                                             "autoQueueEnabled", "savedAt", "positionMs", "intent"}));
    QCOMPARE(bare["repeatMode"], Json("one"));
    QCOMPARE(bare["intent"], Json("playing"));
    QCOMPARE(QueueSnapshot::fromJson(bare), s);

    s.currentItem = withSource(item("A"));
    s.upcomingItems = QList<MediaItem>{withSource(item("B"))};
    // Set but empty is not the same as unset: it is written as an empty array, where an unset list
    // has no key.
    s.historyItems = QList<MediaItem>{};
    const Json full = s.toJson();
    QVERIFY(!full["currentItem"].contains("source"));
    QVERIFY(!full["upcomingItems"][0].contains("source"));
    QCOMPARE(full["historyItems"], Json::array());
    const auto back = QueueSnapshot::fromJson(full);
    QCOMPARE(back.currentItem, std::optional<MediaItem>(item("A")));
    QCOMPARE(back.upcomingItems, std::optional<QList<MediaItem>>(QList<MediaItem>{item("B")}));
}

void TestQueuePersistence::savedAtText() {
    // The text carries no zone, so it means local time. Building the expected value from a local
    // QDateTime as well keeps the test independent of the machine's zone.
    const QDateTime local(QDate(2024, 5, 1), QTime(21, 7, 3, 123), Qt::LocalTime);
    const auto at = epochMicrosOf(local);
    QCOMPARE(formatSnapshotTime(at), QStringLiteral("2024-05-01T21:07:03.123"));
    // The fraction has three digits when nothing is left below the millisecond and six otherwise:
    // 123 ms plus 456 µs gives .123456.
    QCOMPARE(formatSnapshotTime(at + Micros(456)), QStringLiteral("2024-05-01T21:07:03.123456"));
    QCOMPARE(parseSnapshotTime(QStringLiteral("2024-05-01T21:07:03.123456")), std::optional(at + Micros(456)));
    QCOMPARE(parseSnapshotTime(QStringLiteral("2024-05-01T21:07:03.123")), std::optional(at));
    // A zone designator is honoured.
    const QDateTime utc(QDate(2024, 5, 1), QTime(21, 7, 3, 123), QTimeZone::utc());
    QCOMPARE(parseSnapshotTime(QStringLiteral("2024-05-01T21:07:03.123Z")), std::optional(epochMicrosOf(utc)));
    // 23:07 at two hours ahead of UTC is 21:07 UTC, the same instant as the line above.
    QCOMPARE(parseSnapshotTime(QStringLiteral("2024-05-01T23:07:03.123+02:00")), std::optional(epochMicrosOf(utc)));
    QCOMPARE(parseSnapshotTime(QStringLiteral("yesterday")), std::nullopt);
}

// Each row replaces, removes or adds one key in a readable snapshot. A wrong type or a missing id,
// list or flag rejects the whole snapshot, while an unknown name, an unusable position and an
// absent intent fall back to off, 0 and stopped.
void TestQueuePersistence::readRules_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // JSON text; empty: remove the key
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("field"); // what to check when readable
    QTest::addColumn<QString>("expected");

    QTest::newRow("repeat mode of another kind reads as off") << "repeatMode" << "\"shuffle\"" << true << "repeatMode" << "off";
    QTest::newRow("repeat mode is case-sensitive") << "repeatMode" << "\"ALL\"" << true << "repeatMode" << "off";
    QTest::newRow("repeat mode not a string") << "repeatMode" << "1" << false << "" << "";
    QTest::newRow("missing shuffle flag") << "shuffleEnabled" << "" << false << "" << "";
    QTest::newRow("shuffle flag not a boolean") << "shuffleEnabled" << "\"true\"" << false << "" << "";
    QTest::newRow("missing auto-queue flag") << "autoQueueEnabled" << "" << false << "" << "";
    QTest::newRow("missing current id") << "currentId" << "" << false << "" << "";
    // One bad element rejects the snapshot; the valid "B" is not kept on its own.
    QTest::newRow("upcoming ids with a number") << "upcomingIds" << "[\"B\", 3]" << false << "" << "";
    QTest::newRow("history ids not an array") << "historyIds" << "\"H\"" << false << "" << "";
    QTest::newRow("saved-at not a date") << "savedAt" << "\"soon\"" << false << "" << "";
    QTest::newRow("saved-at a number") << "savedAt" << "17000000" << false << "" << "";
    // A fraction is not cut or rounded: 1500.5 gives 0, not 1500.
    QTest::newRow("fractional position reads as 0") << "positionMs" << "1500.5" << true << "positionMs" << "0";
    QTest::newRow("position as text reads as 0") << "positionMs" << "\"1500\"" << true << "positionMs" << "0";
    QTest::newRow("missing position reads as 0") << "positionMs" << "" << true << "positionMs" << "0";
    QTest::newRow("integer position") << "positionMs" << "1500" << true << "positionMs" << "1500";
    QTest::newRow("missing intent reads as stopped") << "intent" << "" << true << "intent" << "stopped";
    QTest::newRow("unknown intent reads as stopped") << "intent" << "\"rewinding\"" << true << "intent" << "stopped";
    QTest::newRow("intent") << "intent" << "\"userPaused\"" << true << "intent" << "userPaused";
    // A number is a type error and rejects the snapshot, whereas the null in the next row counts
    // as an absent intent.
    QTest::newRow("intent not a string") << "intent" << "2" << false << "" << "";
    QTest::newRow("null intent reads as stopped") << "intent" << "null" << true << "intent" << "stopped";
    QTest::newRow("current item not an object") << "currentItem" << "\"A\"" << false << "" << "";
    // Being an object is not enough. An item with nothing but an id fails to decode, and that
    // failure has to come out as the snapshot's own error.
    QTest::newRow("current item that does not decode") << "currentItem" << "{\"id\": \"A\"}" << false << "" << "";
    QTest::newRow("upcoming item not an object") << "upcomingItems" << "[1]" << false << "" << "";
    // The extra key has no field to look at, so the row checks the repeat mode to show that the
    // rest was read.
    QTest::newRow("unknown keys are ignored") << "extra" << "{\"x\": 1}" << true << "repeatMode" << "all";
}

void TestQueuePersistence::readRules() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, readable);
    QFETCH(QString, field);
    FakeClock clock;
    Json j = idsOnlySnapshot(clock);
    // The text "null" is not empty, so that row stores a JSON null and leaves the key in place.
    if (value.isEmpty()) j.erase(key.toStdString());
    else j[key.toStdString()] = json::parse(value.toStdString());

    std::optional<QueueSnapshot> s;
    QString error;
    // Just this one type is caught. An exception of another type, such as one from the JSON
    // library, would escape and fail the test, so fromJson() has to turn such errors into its own.
    try {
        s = QueueSnapshot::fromJson(j);
    } catch (const QueueSnapshotFormatError &e) {
        error = QString::fromUtf8(e.what());
    }
    QCOMPARE(s.has_value(), readable);
    if (!readable) {
        // The message is the same for each kind of fault and names neither the key nor the value.
        QCOMPARE(error, QStringLiteral("malformed queue snapshot"));
        return;
    }
    QString actual;
    if (field == QLatin1String("repeatMode")) actual = repeatModeName(s->repeatMode);
    else if (field == QLatin1String("positionMs")) actual = QString::number(s->positionMs);
    else if (field == QLatin1String("intent")) actual = playbackIntentName(s->intent);
    QTEST(actual, "expected");
}

void TestQueuePersistence::validity_data() {
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("restored");
    // 604,800,000 ms. The month row, 30 * week / 7, comes to 2,592,000,000 ms or 30 days, which no
    // longer fits a signed 32-bit integer, so the column is qint64.
    const qint64 week = 7LL * 24 * 3600 * 1000;
    QTest::newRow("just saved") << 0LL << true;
    // The limit is inclusive: an age of exactly seven days still loads, and one millisecond more
    // does not.
    QTest::newRow("exactly 7 days") << week << true;
    QTest::newRow("7 days and 1 ms") << week + 1 << false;
    QTest::newRow("a month") << 30 * week / 7 << false;
    // A save time three weeks ahead of the clock still loads, so a clock that was set back does
    // not cost the user the queue.
    QTest::newRow("in the future") << -week * 3 << true;
}

void TestQueuePersistence::validity() {
    QFETCH(qint64, ageMs);
    FakeClock clock;
    auto prefs = PreferencesStore::inMemory();
    // The store and the planted snapshot use the same clock, so the age that load() works out is
    // the row's ageMs.
    QueueStore queueStore(*prefs, clock);
    store(*prefs, idsOnlySnapshot(clock, Millis(ageMs)));
    QTEST(queueStore.load(kScope).has_value(), "restored");
    QVERIFY(prefs->contains(kKey)); // an expired one is left for the next save to overwrite
}

void TestQueuePersistence::unreadableTextIsAbsentAndKept() {
    FakeClock clock;
    auto prefs = PreferencesStore::inMemory();
    QueueStore queueStore(*prefs, clock);
    QVERIFY(!queueStore.load(kScope));
    // The three texts fail at different stages: the first is not JSON, the second is JSON but not
    // an object, and the third is an object that lacks required keys. Each one loads as absent and
    // stays in the store unchanged.
    for (const auto *text : {"not json", "[1, 2]", "{\"currentId\": \"A\"}"}) {
        prefs->setString(kKey, QString::fromLatin1(text));
        QVERIFY(!queueStore.load(kScope));
        QCOMPARE(prefs->getString(kKey), std::optional(QString::fromLatin1(text)));
    }
    // Scopes do not see each other.
    store(*prefs, idsOnlySnapshot(clock));
    QVERIFY(queueStore.load(kScope));
    QVERIFY(!queueStore.load(QStringLiteral("p2")));
    queueStore.clear(kScope);
    QVERIFY(!prefs->contains(kKey));
}

void TestQueuePersistence::restoreFromIdsOnly() {
    FakeClock clock;
    const auto s = QueueSnapshot::fromJson(idsOnlySnapshot(clock));
    PlaybackQueue queue({item("Z")});
    // Ids are looked up one by one: B, X, C becomes B, C, because an id without an entry is
    // skipped and does not fail the restore. The former item Z leaves no trace.
    QVERIFY(restoreQueueFromSnapshot(queue, s, knownItems()));
    QCOMPARE(queue.currentItem(), item("A"));
    QCOMPARE(idsOf(queue.upcoming()), (QStringList{QStringLiteral("B"), QStringLiteral("C")})); // X unknown
    QCOMPARE(idsOf(queue.history()), QStringList{QStringLiteral("H")});
    QCOMPARE(queue.repeatMode(), RepeatMode::all);
    QVERIFY(queue.shuffleEnabled());
    QVERIFY(!queue.autoQueueEnabled());
    // Position and intent are not part of the queue; whoever restores it has to take them from the
    // snapshot.
    QCOMPARE(s.positionMs, 1500);
    QCOMPARE(s.intent, PlaybackIntent::userPaused);
}

void TestQueuePersistence::restoreWithoutAnyCurrentItem() {
    FakeClock clock;
    Json j = idsOnlySnapshot(clock);
    // With no stored current item and an id that the lookup lacks, nothing can become current. The
    // restore must find this out before it changes the queue, since Z and Y have to survive the
    // false return.
    j["currentId"] = "unknown";
    PlaybackQueue queue({item("Z"), item("Y")});
    QVERIFY(!restoreQueueFromSnapshot(queue, QueueSnapshot::fromJson(j), knownItems()));
    QCOMPARE(queue.currentItem(), item("Z"));
    QCOMPARE(idsOf(queue.upcoming()), QStringList{QStringLiteral("Y")});
}

void TestQueuePersistence::restoredItemsHaveNoSource() {
    FakeClock clock;
    auto prefs = PreferencesStore::inMemory();
    QueueStore queueStore(*prefs, clock);
    Json j = idsOnlySnapshot(clock);
    // Here the sources are in the stored text itself, so it is the reading side that has to drop
    // them.
    j["currentItem"] = withSource(item("A", MediaKind::Movie)).toJson();
    j["upcomingItems"] = Json::array({withSource(item("B")).toJson()});
    QVERIFY(j["currentItem"].contains("source"));
    store(*prefs, j);

    const auto s = queueStore.load(kScope);
    QVERIFY(s);
    QVERIFY(s->currentItem && !s->currentItem->source());
    QCOMPARE(s->currentItem->kind(), MediaKind::Movie);
    PlaybackQueue queue({item("Z")});
    // With an empty catalog, items can come only from those stored in the snapshot. The stored
    // upcoming list holds just B and wins over the ids B, X, C.
    QVERIFY(restoreQueueFromSnapshot(queue, *s, {}));
    QVERIFY(!queue.currentItem().source());
    QCOMPARE(queue.upcoming(), QList<MediaItem>{item("B")});
    QVERIFY(queue.history().isEmpty()); // no stored history items, and the catalog is empty
}

void TestQueuePersistence::burstOfChangesWritesOnce() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    auto prefs = PreferencesStore::inMemory();
    PlaybackQueue queue({item("A"), item("B")});
    // 999 µs past 1234 ms: the snapshot must say 1234, so the position is cut to whole
    // milliseconds and not rounded up to 1235.
    Micros position = 1'234'999us;
    QueuePersistenceCoordinator coordinator(
        queue, [&] { return position; }, [] { return PlaybackIntent::playing; }, scheduler);
    // Nothing is stored for this scope yet, so wire() has nothing to hand back.
    QVERIFY(!coordinator.wire(QueueStore(*prefs, clock), kScope));

    // Requests come at 0, 500 and 1000 ms. Each one restarts the two-second wait, so there is one
    // pending timer and the write falls at 3000 ms; at 2999 ms the key is still missing.
    coordinator.scheduleSave();
    scheduler.advance(500ms);
    queue.advance(false);
    coordinator.scheduleSave();
    scheduler.advance(500ms);
    coordinator.scheduleSave();
    QCOMPARE(scheduler.pendingCount(), 1);
    scheduler.advance(1999ms);
    QVERIFY(!prefs->contains(kKey));
    scheduler.advance(1ms);
    QVERIFY(prefs->contains(kKey));

    const auto saved = QueueSnapshot::fromJson(json::parse(prefs->getString(kKey)->toStdString()));
    QCOMPARE(saved.currentId, QStringLiteral("B"));
    QCOMPARE(saved.historyIds, QStringList{QStringLiteral("A")});
    QCOMPARE(saved.positionMs, 1234);
    QCOMPARE(saved.intent, PlaybackIntent::playing);
    // The save time is that of the write, not of the request two seconds earlier.
    QCOMPARE(saved.savedAt, epochMicrosOf(clock.now()));
    QCOMPARE(saved.currentItem, std::optional<MediaItem>(item("B")));

    // Nothing else was written afterwards.
    prefs->remove(kKey);
    scheduler.advance(10s);
    QVERIFY(!prefs->contains(kKey));
    QCOMPARE(scheduler.pendingCount(), 0);
}

void TestQueuePersistence::requestsOutsideTheWiredOpenStateAreDropped() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    auto prefs = PreferencesStore::inMemory();
    PlaybackQueue queue({item("A")});
    // Both callbacks are left empty, and saveNow() still has to write a snapshot without them.
    QueuePersistenceCoordinator coordinator(queue, {}, {}, scheduler);

    // Before wire() there is no store to write to, so neither call may leave a timer behind.
    coordinator.scheduleSave();
    coordinator.saveNow();
    QCOMPARE(scheduler.pendingCount(), 0);
    QVERIFY(!coordinator.cancelDebounce());

    coordinator.wire(QueueStore(*prefs, clock), kScope);
    coordinator.saveNow();
    QVERIFY(prefs->contains(kKey));
    coordinator.scheduleSave();
    // Closing the session: the pending save is dropped and the snapshot removed.
    coordinator.clearPersisted();
    QVERIFY(!prefs->contains(kKey));
    QVERIFY(coordinator.isClosed());
    // All three ways to save are tried while closed, and then time runs well past the two-second
    // wait. None of them may bring the removed key back.
    coordinator.scheduleSave();
    coordinator.saveNow();
    coordinator.flushForQuit();
    scheduler.advance(10s);
    QVERIFY(!prefs->contains(kKey));

    // After reopen() requests count again. cancelDebounce() returns true when it dropped a pending
    // save, so the second call in a row returns false, and the cancelled save must not be written
    // later.
    coordinator.reopen();
    coordinator.scheduleSave();
    QVERIFY(coordinator.cancelDebounce());
    QVERIFY(!coordinator.cancelDebounce());
    scheduler.advance(10s);
    QVERIFY(!prefs->contains(kKey));

    // Wiring again reopens.
    coordinator.clearPersisted();
    coordinator.wire(QueueStore(*prefs, clock), kScope);
    coordinator.saveNow();
    QVERIFY(prefs->contains(kKey));
}

void TestQueuePersistence::quitFlushWritesThePendingSnapshot() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    const QString path = test::tempRoot() + QStringLiteral("/queue-quit.sqlite");
    auto prefs = PreferencesStore::open(path);
    // If the store were not backed by the file, the reader below could find nothing; checking here
    // makes such a failure point to its cause.
    QVERIFY(prefs->isPersistent());
    PlaybackQueue queue({item("A"), item("B")});
    QueuePersistenceCoordinator coordinator(queue, {}, {}, scheduler);
    coordinator.wire(QueueStore(*prefs, clock), kScope);

    // Nothing pending: nothing written.
    coordinator.flushForQuit();
    QVERIFY(!prefs->contains(kKey));

    queue.advance(false);
    coordinator.scheduleSave();
    // At quit neither the two-second wait nor the store's own delayed writing can run its course.
    // The flush has to write the snapshot, drop the timer and leave no pending write in the store,
    // all before it returns.
    coordinator.flushForQuit();
    QVERIFY(!coordinator.hasPendingSave());
    QVERIFY(!prefs->hasPendingWrites());
    // Another reader of the file sees it, with no event-loop turn in between.
    auto reader = PreferencesStore::open(path);
    QVERIFY(reader->getString(kKey));
    const auto s = QueueStore(*reader, clock).load(kScope);
    QVERIFY(s);
    QCOMPARE(s->currentId, QStringLiteral("B"));
    QCOMPARE(scheduler.pendingCount(), 0);
}

VEL_TEST_MAIN_CORE(TestQueuePersistence)
#include "tst_queue_persistence.moc"
