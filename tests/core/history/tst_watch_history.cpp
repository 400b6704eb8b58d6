/*
 * Tests how watch progress is stored per profile, read back, and turned into a list of things to
 * resume. A test writes through recordProgress or puts raw JSON straight into the preferences,
 * moves a fake clock, then checks loadAll, continueEntries or the stored text. The preferences,
 * clock and store are made anew by init(), so rows do not see each other's records. The last two
 * tests also touch process-wide state: an item registry and the series that navigation knows.
 * Local time is fixed to one zone before anything runs, because stored times are local text
 * without an offset.
 */
#include "core/history/watch_history.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/storage/preferences_store.h"
#include "support/fake_clock.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QScopeGuard>
#include <QtTest/QtTest>

#include <ctime>

using namespace vel;
using namespace std::chrono_literals;
using vel::test::FakeClock;
using vel::test::waitForOrThrow;

// Lets MediaKind travel through addColumn and QFETCH. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(vel::MediaKind)

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

const QString kProfile = QStringLiteral("p1");

// Keeps the order of the entries, so comparing the ids checks the sorting as well as the
// membership.
QStringList idsOf(const QList<WatchHistoryEntry> &entries) {
    QStringList ids;
    for (const WatchHistoryEntry &entry : entries) ids.push_back(entry.mediaId);
    return ids;
}

// An entry as an earlier run wrote it, `age` before the clock's now.
Json storedEntry(const FakeClock &clock, const char *id, std::chrono::milliseconds age,
                 const char *kind = "movie", bool completed = false) {
    Json e = Json::object();
    e["mediaId"] = id;
    e["kind"] = kind;
    e["positionMs"] = 1000;
    e["durationMs"] = 4000;
    // The time is written as local text with milliseconds and no zone, the form the store itself
    // writes. The milliseconds matter: the ninety-day test tells two entries apart by a single
    // one.
    e["lastWatchedAt"] = clock.now()
                             .addMSecs(-age.count())
                             .toLocalTime()
                             .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
                             .toStdString();
    e["completed"] = completed;
    return e;
}

} // namespace

class TestWatchHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void completion_data();
    void completion();
    void recordFormat();
    void sameItemTwice();
    void keepsAHundred();
    void dropsOlderThanNinetyDays();
    void unreadableRecords_data();
    void unreadableRecords();
    void zeroDurationChangesNothing();
    void profilesApart();
    void continueEntries();
    void pct_data();
    void pct();
    void continueWatching();
    void episodeOfAFetchedSeries();

private:
    // Members are destroyed in reverse order, so the store goes before the clock and the
    // preferences it was built on.
    std::unique_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<WatchHistoryStore> m_store;

    // Waits for the write to finish, so a test can read straight afterwards. The designated
    // initializers must keep the order in which the struct declares its fields, as C++20 requires.
    void record(const char *id, MediaKind kind, std::chrono::milliseconds position,
                std::chrono::milliseconds duration, const QString &profile = kProfile) {
        waitForOrThrow(m_store->recordProgress({.duration = duration,
                                                .kind = kind,
                                                .mediaId = s(id),
                                                .position = position,
                                                .profileId = profile}));
    }
    // Reads the raw record without going through the store. loadAll filters what it returns, so
    // only this shows which entries were really written or removed.
    Json stored(const QString &profile = kProfile) const {
        return json::parse(json::toStd(m_prefs->getString(WatchHistoryStore::recordKey(profile)).value_or(QString())));
    }
};

void TestWatchHistory::initTestCase() {
    // A zone with a half-hour offset: local text and instants must not be confused.
    qputenv("TZ", "Asia/Tehran");
    // qputenv only changes the environment; tzset makes the C library read the zone again. It must
    // run before the first conversion to local time, which initTestCase ensures by running ahead
    // of the tests.
    tzset();
}

// Qt Test calls this before every test function and again for every data row, so each starts with
// no records and the clock back at its starting time.
void TestWatchHistory::init() {
    m_prefs = PreferencesStore::inMemory();
    m_clock = std::make_unique<FakeClock>();
    m_store = std::make_unique<WatchHistoryStore>(*m_prefs, *m_clock);
}

void TestWatchHistory::completion_data() {
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<bool>("completed");
    // The limit depends on the kind and is inclusive: songs and podcasts complete at 95%, films,
    // episodes and albums at 90%. The podcast at 92% is the telling row, since the same share
    // would complete a film.
    QTest::newRow("song at 95%") << MediaKind::Song << 95'000LL << 100'000LL << true;
    QTest::newRow("song at 94.9%") << MediaKind::Song << 94'900LL << 100'000LL << false;
    QTest::newRow("podcast at 95%") << MediaKind::Podcast << 1'900'000LL << 2'000'000LL << true;
    QTest::newRow("podcast at 92%") << MediaKind::Podcast << 92LL << 100LL << false;
    QTest::newRow("film at 90%") << MediaKind::Movie << 5'400'000LL << 6'000'000LL << true;
    QTest::newRow("film at 89.9%") << MediaKind::Movie << 5'394'000LL << 6'000'000LL << false;
    QTest::newRow("episode at 90%") << MediaKind::Series << 90LL << 100LL << true;
    QTest::newRow("album at 90%") << MediaKind::Album << 90LL << 100LL << true;
    // A position beyond the duration counts as complete; it is not rejected as bad input.
    QTest::newRow("past the end") << MediaKind::Movie << 7'000LL << 6'000LL << true;
    // The LL suffixes are needed. Qt Test checks the type of each value against its column, and a
    // plain 0 would be an int where qint64 is expected.
    QTest::newRow("at the start") << MediaKind::Song << 0LL << 6'000LL << false;
}

void TestWatchHistory::completion() {
    QFETCH(MediaKind, kind);
    QFETCH(qint64, positionMs);
    QFETCH(qint64, durationMs);
    QFETCH(bool, completed);
    record("m1", kind, std::chrono::milliseconds(positionMs), std::chrono::milliseconds(durationMs));
    const auto entries = m_store->loadAll(kProfile);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].completed, completed);
    QCOMPARE(entries[0].kind, kind);
}

void TestWatchHistory::recordFormat() {
    // The odd microseconds check the cut to milliseconds: 1500.7 ms is stored as 1500 and
    // 60000.999 ms as 60000, so both are truncated and not rounded.
    waitForOrThrow(m_store->recordProgress({.duration = std::chrono::microseconds(60'000'999),
                                            .kind = MediaKind::Podcast,
                                            .mediaId = s("pc1"),
                                            .position = std::chrono::microseconds(1'500'700),
                                            .profileId = kProfile}));
    // 12:00 UTC is 15:30 in Tehran; the text carries no zone.
    QCOMPARE(QByteArray::fromStdString(json::dump(stored())),
             QByteArray(R"([{"mediaId":"pc1","kind":"podcast","positionMs":1500,"durationMs":60000,)"
                        R"("lastWatchedAt":"2026-01-01T15:30:00.000","completed":false}])"));
    const auto entries = m_store->loadAll(kProfile);
    // Reading the zoneless text back as local time must give the same instant. Taken as UTC it
    // would be three and a half hours off.
    QCOMPARE(entries[0].lastWatchedAt, m_clock->now());
    QCOMPARE(WatchHistoryEntry::fromJson(entries[0].toJson()), entries[0]);
}

void TestWatchHistory::sameItemTwice() {
    record("mv1", MediaKind::Movie, 10s, 100s);
    m_clock->advanceBy(5min);
    record("mv2", MediaKind::Movie, 10s, 100s);
    m_clock->advanceBy(5min);
    // Recording mv1 again replaces its entry and does not add a third. It also moves to the front,
    // because the order follows the last time watched and not the first.
    record("mv1", MediaKind::Movie, 40s, 100s);
    const auto entries = m_store->loadAll(kProfile);
    QCOMPARE(idsOf(entries), QStringList({s("mv1"), s("mv2")}));
    QCOMPARE(entries[0].positionMs, 40'000);
    QCOMPARE(entries[0].lastWatchedAt, m_clock->now());
}

void TestWatchHistory::keepsAHundred() {
    // One more than the limit, so exactly one entry has to go: m0, the oldest. The clock moves
    // between writes to give each entry its own time, which makes the order certain.
    for (int i = 0; i < 101; ++i) {
        record(qPrintable(QStringLiteral("m%1").arg(i)), MediaKind::Movie, 1s, 100s);
        m_clock->advanceBy(1s);
    }
    const auto entries = m_store->loadAll(kProfile);
    QCOMPARE(entries.size(), 100);
    QCOMPARE(entries.first().mediaId, s("m100"));
    QCOMPARE(entries.last().mediaId, s("m1"));
    // The limit holds in the stored record too, not just in what loadAll returns, so the record
    // can't grow without end.
    QCOMPARE(stored().size(), 100u);
}

void TestWatchHistory::dropsOlderThanNinetyDays() {
    const auto day = std::chrono::milliseconds(24h);
    Json record = Json::array();
    // The two sides of the limit: an age of exactly ninety days is kept, one millisecond more is
    // dropped. The record goes into the preferences directly because the store stamps its own
    // writes with the current time.
    record.push_back(storedEntry(*m_clock, "exactly90", 90 * day));
    record.push_back(storedEntry(*m_clock, "over90", 90 * day + 1ms));
    record.push_back(storedEntry(*m_clock, "old91", 91 * day));
    record.push_back(storedEntry(*m_clock, "fresh", 1h));
    m_prefs->setString(WatchHistoryStore::recordKey(kProfile), json::toQString(json::dump(record)));

    QCOMPARE(idsOf(m_store->loadAll(kProfile)), QStringList({s("fresh"), s("exactly90")}));
    // Nothing is written here, yet the entry at the limit disappears, so age is judged against the
    // clock at each read.
    m_clock->advanceBy(1ms);
    QCOMPARE(idsOf(m_store->loadAll(kProfile)), QStringList({s("fresh")}));
    // The local variable named record hides the helper, hence this->. The write also clears the
    // expired entries: of the four stored only fresh is left, and new makes two.
    this->record("new", MediaKind::Song, 1s, 100s);
    QCOMPARE(stored().size(), 2u);
    QCOMPARE(idsOf(m_store->loadAll(kProfile)), QStringList({s("new"), s("fresh")}));
}

void TestWatchHistory::unreadableRecords_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("ids");
    // The clock stands at 15:30 local time on this day, so 10:00 is in the past. The bad entries
    // below are dated 11:00 and would come first in the list if one were accepted by mistake.
    const QByteArray good = R"({"mediaId":"ok","kind":"movie","positionMs":1,"durationMs":2,)"
                            R"("lastWatchedAt":"2026-01-01T10:00:00.000","completed":false})";
    // The six-digit fraction has to parse too, although the store writes only three.
    const QByteArray older = R"({"mediaId":"older","kind":"song","positionMs":1,"durationMs":2,)"
                             R"("lastWatchedAt":"2025-12-31T10:00:00.123456","completed":true})";
    QTest::newRow("not JSON") << QByteArray("[{") << QStringList();
    // The entry inside is valid, but the outer value is an object, so the whole record counts as
    // empty.
    QTest::newRow("an object, not a list") << QByteArray("{" R"("ok":)" + good + "}") << QStringList();
    QTest::newRow("a number") << QByteArray("3") << QStringList();
    QTest::newRow("sorted newest first") << "[" + older + "," + good + "]" << QStringList({s("ok"), s("older")});
    QTest::newRow("position as text")
        << "[" + good + R"(,{"mediaId":"bad","kind":"movie","positionMs":"1","durationMs":2,)"
                        R"("lastWatchedAt":"2026-01-01T11:00:00.000","completed":false}])"
        << QStringList({s("ok")});
    // 1.0 equals 1 in value but is a real in JSON. The entry is refused, so positions must be
    // stored as integers.
    QTest::newRow("position as a real")
        << "[" + good + R"(,{"mediaId":"bad","kind":"movie","positionMs":1.0,"durationMs":2,)"
                        R"("lastWatchedAt":"2026-01-01T11:00:00.000","completed":false}])"
        << QStringList({s("ok")});
    QTest::newRow("kind that names nothing")
        << "[" + good + R"(,{"mediaId":"bad","kind":"trailer","positionMs":1,"durationMs":2,)"
                        R"("lastWatchedAt":"2026-01-01T11:00:00.000","completed":false}])"
        << QStringList({s("ok")});
    QTest::newRow("time that does not parse")
        << "[" + good + R"(,{"mediaId":"bad","kind":"movie","positionMs":1,"durationMs":2,)"
                        R"("lastWatchedAt":"yesterday","completed":false}])"
        << QStringList({s("ok")});
    // No field falls back to a default here: one missing field drops the entry while its neighbour
    // survives.
    QTest::newRow("completed missing")
        << "[" + good + R"(,{"mediaId":"bad","kind":"movie","positionMs":1,"durationMs":2,)"
                        R"("lastWatchedAt":"2026-01-01T11:00:00.000"}])"
        << QStringList({s("ok")});
    QTest::newRow("null and a list among entries") << "[null,[]," + good + "]" << QStringList({s("ok")});
}

void TestWatchHistory::unreadableRecords() {
    QFETCH(QByteArray, record);
    QFETCH(QStringList, ids);
    m_prefs->setString(WatchHistoryStore::recordKey(kProfile), QString::fromUtf8(record));
    QCOMPARE(idsOf(m_store->loadAll(kProfile)), ids);
    // The next write keeps only what could be read.
    this->record("new", MediaKind::Movie, 1s, 100s);
    // The new entry has the latest time and so comes first; the readable ones follow in their old
    // order. A record that couldn't be parsed at all is replaced by a list of one.
    QCOMPARE(idsOf(m_store->loadAll(kProfile)), QStringList({s("new")}) + ids);
    QCOMPARE(stored().size(), size_t(ids.size() + 1));
}

void TestWatchHistory::zeroDurationChangesNothing() {
    record("mv1", MediaKind::Movie, 10s, 100s);
    const auto before = m_prefs->getString(WatchHistoryStore::recordKey(kProfile));
    m_clock->advanceBy(1h);
    // Without a duration there is no share to work out, so the write is ignored entirely. Neither
    // the position nor the time of the existing entry may move, which is why the raw text is
    // compared.
    record("mv1", MediaKind::Movie, 50s, 0s);
    record("mv2", MediaKind::Movie, 0s, 0s);
    QCOMPARE(m_prefs->getString(WatchHistoryStore::recordKey(kProfile)), before);
    // Checked before the write as well as after it, so the second check proves that an ignored
    // write doesn't even create an empty record for a new profile.
    QVERIFY(!m_prefs->contains(WatchHistoryStore::recordKey(s("p9"))));
    record("mv3", MediaKind::Movie, 5s, 0s, s("p9"));
    QVERIFY(!m_prefs->contains(WatchHistoryStore::recordKey(s("p9"))));
}

void TestWatchHistory::profilesApart() {
    record("mv1", MediaKind::Movie, 10s, 100s, s("p1"));
    record("mv2", MediaKind::Movie, 10s, 100s, s("p2"));
    QCOMPARE(idsOf(m_store->loadAll(s("p1"))), QStringList({s("mv1")}));
    QCOMPARE(idsOf(m_store->loadAll(s("p2"))), QStringList({s("mv2")}));
    // The key is fixed on purpose: with another prefix the history already stored would no longer
    // be found.
    QCOMPARE(WatchHistoryStore::recordKey(s("p2")), s("history.p2"));
    // Another store over the same preferences sees the same records.
    const WatchHistoryStore other(*m_prefs, *m_clock);
    QCOMPARE(idsOf(other.loadAll(s("p2"))), QStringList({s("mv2")}));
}

void TestWatchHistory::continueEntries() {
    record("sr1-s1e1", MediaKind::Series, 10min, 45min);
    m_clock->advanceBy(1min);
    record("mv1", MediaKind::Movie, 99min, 100min); // finished
    m_clock->advanceBy(1min);
    record("sr1-s1e2", MediaKind::Series, 5min, 45min);
    m_clock->advanceBy(1min);
    record("mv2", MediaKind::Movie, 10min, 100min);
    m_clock->advanceBy(1min);
    // The newest episode of sr1 is finished and so left out, but it must not take the series with
    // it. Finished entries have to be removed before the newest one per series is picked.
    record("sr1-s2e1", MediaKind::Series, 45min, 45min); // finished: does not hide s1e2
    m_clock->advanceBy(1min);
    record("xseries0", MediaKind::Series, 1min, 45min); // no known episodes: its own title
    const auto entries = m_store->continueEntries(kProfile);
    // Of six entries three remain, newest first. mv1 and sr1-s2e1 are finished, and sr1-s1e1 gives
    // way to sr1-s1e2, the later unfinished episode of the same series.
    QCOMPARE(idsOf(entries), QStringList({s("xseries0"), s("mv2"), s("sr1-s1e2")}));

    // Series navigation may know more series than the sample catalog.
    const WatchHistoryStore withLive(*m_prefs, *m_clock, [](const QString &id) -> std::optional<QString> {
        if (id.startsWith(s("xseries")) || id.startsWith(s("mv"))) return s("same");
        return builtInSeriesOfEpisode(id);
    });
    // Only series entries are grouped by their series.
    QCOMPARE(idsOf(withLive.continueEntries(kProfile)), QStringList({s("xseries0"), s("mv2"), s("sr1-s1e2")}));
}

void TestWatchHistory::pct_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<double>("pct");
    QTest::newRow("a quarter") << 25LL << 100LL << 0.25;
    // The share is held between 0 and 1, so a progress bar can use it directly: 150 of 100 gives 1
    // and -5 of 100 gives 0.
    QTest::newRow("past the end") << 150LL << 100LL << 1.0;
    QTest::newRow("negative position") << -5LL << 100LL << 0.0;
    // Zero is returned before any division, so an entry without a length reads as not started.
    QTest::newRow("zero duration") << 5LL << 0LL << 0.0;
}

void TestWatchHistory::pct() {
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(double, pct);
    WatchHistoryEntry entry;
    entry.positionMs = position;
    entry.durationMs = duration;
    QCOMPARE(entry.pct(), pct);
}

void TestWatchHistory::continueWatching() {
    // The loader reads with the real clock, so this record is written with it.
    const WatchHistoryStore store(*m_prefs);
    auto write = [&](const char *id, MediaKind kind, std::chrono::minutes position) {
        waitForOrThrow(store.recordProgress(
            {.duration = 100min, .kind = kind, .mediaId = s(id), .position = position, .profileId = kProfile}));
    };
    // A profile with no record gives an empty list, not an error.
    QCOMPARE(waitForOrThrow(loadContinueWatching(m_prefs.get(), kProfile)).size(), 0);
    write("unknown", MediaKind::Movie, 10min);
    write("registered", MediaKind::Movie, 20min);
    write("sr1-s1e3", MediaKind::Series, 30min);
    write("mv1", MediaKind::Movie, 40min);

    // By default an episode resolves through the series navigation knows.
    const auto plain = waitForOrThrow(loadContinueWatching(m_prefs.get(), kProfile));
    QCOMPARE(plain.size(), 2);
    QCOMPARE(plain[0].item().id(), s("mv1"));
    QCOMPARE(plain[1].item().id(), s("sr1-s1e3"));
    QCOMPARE(plain[1].item().kind(), MediaKind::Series);
    // 40 of the recorded 100 minutes.
    QCOMPARE(plain[0].progress(), 0.4);
    // It resumes at its fraction of the length recorded with it, that of the
    // media that played, not of the catalog's figure (1 h 44 min here): that
    // would start this film past the end of its 100 min.
    QVERIFY(plain[0].item().source());
    QCOMPARE(plain[0].item().source()->duration(), std::chrono::microseconds(100min));

    HistoryItemSources sources;
    // Replaces the default episode lookup. It answers for a single id, so the other rows have to
    // be resolved some other way.
    sources.episodeItem = [](const QString &id) -> std::optional<MediaItem> {
        if (id != s("sr1-s1e3")) return std::nullopt;
        return MediaItem(id, s("Episode"), s("S1 E3"), MediaKind::Series, 1);
    };
    // sources holds just a pointer to this registry, so it has to outlive the load; waiting for
    // the result below guarantees that.
    MediaItemRegistry registry;
    registry.registerItem(MediaItem(s("registered"), s("Seen before"), s(""), MediaKind::Movie, 2));
    sources.registry = &registry;
    const auto rows = waitForOrThrow(loadContinueWatching(m_prefs.get(), kProfile, sources));
    QStringList ids;
    for (const HistoryEntry &row : rows) ids.push_back(row.item().id());
    // "registered" now appears because the local registry knows it. It comes last as the oldest of
    // the three, and "unknown" is still left out.
    QCOMPARE(ids, QStringList({s("mv1"), s("sr1-s1e3"), s("registered")}));
    QCOMPARE(rows[1].progress(), 0.3);

    // By default the process-wide registry is asked.
    mediaItemRegistry().registerItem(MediaItem(s("registered"), s("Seen"), s(""), MediaKind::Movie, 3));
    QCOMPARE(resolveHistoryItem(s("registered"))->artSeed(), 3);
    QCOMPARE(resolveHistoryItem(s("unknown")), std::nullopt);

    QCOMPARE(resolveHistoryItem(s("al1"))->kind(), MediaKind::Album);
    // Null preferences give an empty list even when sources are supplied, so a caller needs no
    // check of its own.
    QCOMPARE(waitForOrThrow(loadContinueWatching(nullptr, kProfile, sources)).size(), 0);
}

// An episode of a series fetched from the service (not one of the built-in
// ones) resolves once series navigation knows its series, with no catalog
// entry and nothing in the item registry.
void TestWatchHistory::episodeOfAFetchedSeries() {
    const QString id = s("svc-series-9-s2e4");
    // Makes sure that nothing knows this id beforehand; otherwise the success below would prove
    // nothing about the registration.
    QCOMPARE(resolveHistoryItem(id), std::nullopt);
    const MediaSource source(std::nullopt, QUrl(s("https://media.example/e.mp4")), std::chrono::minutes(42));
    // Season 2 holds only episode 4, so its number is not its place in the list. The episode has
    // to be found by its id.
    registerLiveSeries(SeriesDetail(s("svc-series-9"),
                                    {Season(1, {Episode(s("svc-series-9-s1e1"), 1, 1, s("Pilot"), 42min, source)}),
                                     Season(2, {Episode(id, 2, 4, s("Night Shift"), 42min, source)})}));
    // The registered series are process-wide. A failing check returns from the slot early, and the
    // guard still clears them then, so later tests are not affected.
    const auto guard = qScopeGuard([] { clearLiveSeriesForTests(); });
    const auto item = resolveHistoryItem(id);
    // This has to come before the first use of the item, since it stops the test if the optional
    // is empty.
    QVERIFY(item);
    QCOMPARE(item->id(), id);
    QCOMPARE(item->kind(), MediaKind::Series);
    // The title of the episode becomes the subtitle of the item.
    QCOMPARE(item->subtitle(), s("Night Shift"));
    QVERIFY(item->source());
}

VEL_TEST_MAIN_CORE(TestWatchHistory)
#include "tst_watch_history.moc"
