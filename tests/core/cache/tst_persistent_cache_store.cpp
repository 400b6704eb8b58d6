/*
 * Checks how cached values are mirrored into a PreferencesStore and brought back into an empty
 * cache. After attach(), a put of a mirrored key leads to a record under "cache.<bucket>.<key>"
 * and a pair in a manifest listed oldest first; hydrate() walks that manifest and restores the
 * entries. Saves finish on a later turn, so the cases wait for the manifest or a record before
 * they read the preferences. The restore cases seed records and manifests as text instead, which
 * lets them include damaged ones.
 */
#include "core/cache/app_cache.h"
#include "core/cache/persistent_cache_store.h"
#include "core/data/detail_bundles.h"
#include "core/data/explore_page.h"
#include "core/models/home_feed.h"
#include "core/storage/preferences_store.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

const QString kManifest = QString::fromLatin1(PersistentCacheStore::kManifestKey);

// Fills in source, genre, year and artist id, so a round trip carries more than the required
// fields. The address sits in the source's first slot here; the episode in mirroredRows() uses the
// second.
MediaItem song(const QString &id) {
    return MediaItem(id, QStringLiteral("Song ") + id, QStringLiteral("Artist"), MediaKind::Song, 7,
                     {.source = MediaSource(QUrl(QStringLiteral("https://cdn.example/a/") + id + QStringLiteral(".m4a")),
                                            std::nullopt, 180s),
                      .genre = QStringLiteral("Pop"),
                      .year = 2021,
                      .artistId = QStringLiteral("ar1")});
}
MediaItem film(const QString &id) {
    return MediaItem(id, QStringLiteral("Film ") + id, QStringLiteral("Drama"), MediaKind::Movie, 9,
                     {.rating = 7.5, .description = QStringLiteral("A synopsis.")});
}
MediaItem ofKind(const QString &id, MediaKind kind) {
    return MediaItem(id, QStringLiteral("Item ") + id, QString(), kind, 3);
}

// The tag becomes part of the slider, which is enough to make two feeds unequal, such as "saved"
// and "fresh" in the restart case.
HomeFeed homeFeed(const QString &tag) {
    return HomeFeed({SliderItem(QStringLiteral("NEW"), tag, QStringLiteral("sub"), 5)},
                    {MediaSection(QStringLiteral("latest_tracks"), QStringLiteral("Latest"), {song("s1"), song("s2")})},
                    {HistoryEntry(film("m1"), 0.5)}, {film("m2")}, {song("s3")});
}

struct Row {
    QString bucket;
    QString key;
    std::any value;
    // std::any has no equality of its own, so each row brings a comparison that still knows the
    // concrete type.
    std::function<bool(const std::any &)> matches;
};

// The closure keeps its own copy of the value. Its cast throws std::bad_any_cast when the restored
// entry holds another type, so a value decoded as the wrong kind cannot pass as equal.
template<typename T>
Row row(const QString &bucket, const QString &key, T value) {
    return Row{bucket, key, std::any(value),
               [value](const std::any &other) { return std::any_cast<const T &>(other) == value; }};
}

// One value of every mirrored kind, under the key it is stored with.
const QList<Row> &mirroredRows() {
    // Built once and kept, so the indexes handed out by the _data slot refer to the same rows when
    // the case looks them up.
    static const QList<Row> rows = [] {
        const Season season(1, {Episode(QStringLiteral("e1"), 1, 1, QStringLiteral("Pilot"), 2400s,
                                        MediaSource(std::nullopt, QUrl(QStringLiteral("https://cdn.example/e1")), 2400s))});
        // A stored record carries a stamp, a version and a value but no type name. Bucket and key
        // alone must therefore lead to the right decoder, also when a scope such as "u1:p1|"
        // stands before the key.
        return QList<Row>{
            row(QStringLiteral("home"), QStringLiteral("home"), homeFeed(QStringLiteral("h"))),
            row(QStringLiteral("details"), QStringLiteral("track:1"),
                TrackBundle(song("1"), {song("2")}, {song("3")}, {ofKind("al1", MediaKind::Album)},
                            ofKind("ar1", MediaKind::Artist))),
            row(QStringLiteral("details"), QStringLiteral("album:7"),
                AlbumBundle(ofKind("7", MediaKind::Album), {song("1"), song("2")})),
            row(QStringLiteral("details"), QStringLiteral("movie:3"), film("3")),
            row(QStringLiteral("details"), QStringLiteral("series:4"),
                SeriesBundle(ofKind("4", MediaKind::Series), {season})),
            row(QStringLiteral("details"), QStringLiteral("podcast:5"),
                PodcastBundle(ofKind("5", MediaKind::Podcast), {ofKind("6", MediaKind::Podcast)}, {})),
            row(QStringLiteral("details"), QStringLiteral("artist:8"),
                ArtistBundle(ofKind("8", MediaKind::Artist),
                             ArtistProfile(QStringLiteral("8"), QStringLiteral("bio"), 1200, {QStringLiteral("1")}, {}),
                             {song("1")}, {})),
            row(QStringLiteral("details"), QStringLiteral("audioRelated:1"), QList<MediaItem>{song("2"), song("3")}),
            row(QStringLiteral("details"), QStringLiteral("videoRelated:3"), QList<MediaItem>{film("4")}),
            row(QStringLiteral("details"), QStringLiteral("artistRelated:8"), QList<MediaItem>{}),
            // The REST source's scoped keys: bundles, films and related lists
            // are mirrored, so its detail pages come back without a network.
            row(QStringLiteral("details"), QStringLiteral("u1:p1|audioRelated:1"), QList<MediaItem>{song("9")}),
            row(QStringLiteral("details"), QStringLiteral("u1:p1|track:1"), TrackBundle(song("1"), {}, {}, {})),
            row(QStringLiteral("details"), QStringLiteral("guest:p1|movie:3"), film("3")),
            // A bundle key whose id holds "Related:" is still a bundle, both ways.
            row(QStringLiteral("details"), QStringLiteral("track:xRelated:1"),
                TrackBundle(song("x"), {}, {}, {})),
            row(QStringLiteral("explore"), QStringLiteral("page:films:1"), ExplorePage({film("1"), film("2")}, true)),
            row(QStringLiteral("explore"), QStringLiteral("search:abc"), QList<MediaItem>{song("1")}),
            row(QStringLiteral("explore"), QStringLiteral("trending#music"), QList<MediaItem>{song("2")}),
            row(QStringLiteral("explore"), QStringLiteral("categories"),
                QStringList{QStringLiteral("Drama"), QStringLiteral("درام")}),
            row(QStringLiteral("explore"), QStringLiteral("years"), QList<int>{2024, 1999}),
        };
    }();
    return rows;
}

// Gives a null Json when the key is missing, so a later comparison fails instead of reading
// through an empty optional.
Json recordOf(const PreferencesStore &prefs, const QString &key) {
    const auto text = prefs.getString(key);
    return text ? json::parse(json::toStd(*text)) : Json();
}

// Builds the same compact text the store writes, for example [["details","movie:1"]], so it serves
// both for seeding a manifest and for comparing one.
QString manifestText(const QList<PersistentCacheStore::Pair> &pairs) {
    Json doc = Json::array();
    for (const auto &[b, k] : pairs) doc.push_back(Json::array({json::toStd(b), json::toStd(k)}));
    return QString::fromStdString(json::dump(doc));
}

// The stamp t is in milliseconds since the epoch. Passing no version leaves "ver" out altogether,
// which is how a record without one is seeded.
QString entryText(qint64 t, std::optional<int> ver, const Json &v) {
    Json o = Json::object();
    o["t"] = t;
    if (ver) o["ver"] = *ver;
    o["v"] = v;
    return QString::fromStdString(json::dump(o));
}

// Tests for an exact count, so it is of use only when a save changes the number of pairs. Saving a
// held key again, or saving into a full manifest, leaves the count alone and needs another
// condition to wait for.
bool waitForManifest(const PersistentCacheStore &store, int size) {
    return QTest::qWaitFor([&] { return store.manifest().size() == size; }, test::kRealWaitMs);
}

} // namespace

// Each case declares the store after the preferences and the cache it works with, so the store is
// destroyed before both. All but the same-file restart case use in-memory preferences.
class TestPersistentCacheStore : public QObject {
    Q_OBJECT
private slots:
    void savedEntryLayoutAndManifestOrder();
    void everyMirroredKindSurvivesARestart_data();
    void everyMirroredKindSurvivesARestart();
    void unmirroredKeysWriteNothing_data();
    void unmirroredKeysWriteNothing();
    void fortyNinthSaveDropsOldestPairAndEntry();
    void restartOverTheSameFileBringsHomeAndDetailsBack();
    void restoredEntriesKeepStampAndVersion();
    void damagedEntryIsDroppedOthersRestored_data();
    void damagedEntryIsDroppedOthersRestored();
    void damagedManifestRestoresNothingAndIsKept_data();
    void damagedManifestRestoresNothingAndIsKept();
    void pairWithoutCodecIsDroppedValueKept();
    void hydrateReplacesHeldKeyAsNewest();
    void interleavedSavesKeepBothPairs();
    void entriesStoredBeforeAttachAreNotMirrored();
    void manifestCountsAllBuckets();
};

void TestPersistentCacheStore::savedEntryLayoutAndManifestOrder() {
    FakeClock clock;
    AppCache cache(clock);
    auto prefs = PreferencesStore::inMemory();
    PersistentCacheStore store(*prefs);
    store.attach(cache);

    const AlbumBundle album(ofKind("7", MediaKind::Album), {song("1")});
    cache.details().put(QStringLiteral("album:7"), album, 2);
    QVERIFY(waitForManifest(store, 1));
    const Json record = recordOf(*prefs, QStringLiteral("cache.details.album:7"));
    // Both sides go through the same dump, so this compares the whole record: exactly t, ver and
    // v, with the put's version 2 and the clock's time in milliseconds.
    QCOMPARE(QString::fromStdString(json::dump(record)),
             QString::fromStdString(json::dump(Json{{"t", clock.now().toMSecsSinceEpoch()}, {"ver", 2}, {"v", album.toJson()}})));
    QCOMPARE(*prefs->getString(kManifest), QStringLiteral(R"([["details","album:7"]])"));

    cache.home().put(QStringLiteral("home"), homeFeed(QStringLiteral("a")));
    QVERIFY(waitForManifest(store, 2));
    // Saving a key again moves its pair to the end instead of adding one.
    clock.advanceBy(1500ms);
    cache.details().put(QStringLiteral("album:7"), album);
    // The manifest holds two pairs before and after this save, so waiting for a size would return
    // too early. The last pair changing from home to details shows that the save has run.
    QVERIFY(QTest::qWaitFor([&] { return store.manifest().back().first == QLatin1String("details"); }, test::kRealWaitMs));
    QCOMPARE(*prefs->getString(kManifest), QStringLiteral(R"([["home","home"],["details","album:7"]])"));
    // The record is written anew along with the pair, so its stamp is 1,500 ms later than the
    // first one.
    QCOMPARE(recordOf(*prefs, QStringLiteral("cache.details.album:7"))["t"].get<qint64>(),
             clock.now().toMSecsSinceEpoch());
}

void TestPersistentCacheStore::everyMirroredKindSurvivesARestart_data() {
    QTest::addColumn<int>("index");
    // One row per stored kind, named after bucket and key, so a failing decoder can be told from
    // the test output.
    for (int i = 0; i < mirroredRows().size(); ++i)
        QTest::newRow(qPrintable(mirroredRows()[i].bucket + QLatin1Char('/') + mirroredRows()[i].key)) << i;
}

void TestPersistentCacheStore::everyMirroredKindSurvivesARestart() {
    QFETCH(int, index);
    const Row &r = mirroredRows()[index];
    // Lives outside the block below. The first cache and store are gone when the second pair is
    // built, and only the preferences carry the data over.
    auto prefs = PreferencesStore::inMemory();
    {
        AppCache before;
        PersistentCacheStore store(*prefs);
        store.attach(before);
        before.bucket(r.bucket)->put(r.key, r.value);
        QVERIFY(waitForManifest(store, 1));
        QVERIFY(prefs->contains(PersistentCacheStore::entryKey(r.bucket, r.key)));
    }
    AppCache after;
    PersistentCacheStore store(*prefs);
    // The second cache starts empty and nothing is put into it, so whatever peek() finds must come
    // from this call.
    store.hydrate(after);
    const auto entry = after.bucket(r.bucket)->peek(r.key);
    QVERIFY(entry);
    QVERIFY(r.matches(entry->value));
    // Restoring must neither drop the pair nor add it a second time.
    QCOMPARE(store.manifest().size(), 1);
}

void TestPersistentCacheStore::unmirroredKeysWriteNothing_data() {
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("key");
    QTest::newRow("explore rails") << "explore" << "rails#true";
    // Begins with "track" but is not a "track:" key, so a looser prefix match would wrongly mirror
    // it as a bundle.
    QTest::newRow("album tracklist") << "details" << "trackAlbumTracklist:1";
    QTest::newRow("fans also like") << "details" << "audioFansAlsoLike:1";
    // A scope in front does not change the outcome: the part after the bar decides, and that part
    // is not mirrored.
    QTest::newRow("scoped album tracklist") << "details" << "u1:p1|trackAlbumTracklist:1";
    QTest::newRow("unknown explore key") << "explore" << "genres";
}

void TestPersistentCacheStore::unmirroredKeysWriteNothing() {
    QFETCH(QString, bucket);
    QFETCH(QString, key);
    AppCache cache;
    auto prefs = PreferencesStore::inMemory();
    PersistentCacheStore store(*prefs);
    store.attach(cache);
    // The value is the same kind of list that related keys store successfully, so it is the key
    // and not the value that keeps it out of the mirror.
    cache.bucket(bucket)->put(key, QList<MediaItem>{song("1")});
    // A mirrored marker saved afterwards shows every earlier save has run.
    cache.details().put(QStringLiteral("movie:marker"), film("marker"));
    QVERIFY(waitForManifest(store, 1));
    QCOMPARE(store.manifest().front().second, QStringLiteral("movie:marker"));
    QVERIFY(!prefs->contains(PersistentCacheStore::entryKey(bucket, key)));
    // Staying out of the preferences must not affect the in-memory cache, which keeps the entry as
    // usual.
    QVERIFY(cache.bucket(bucket)->contains(key));
}

void TestPersistentCacheStore::fortyNinthSaveDropsOldestPairAndEntry() {
    AppCache cache;
    auto prefs = PreferencesStore::inMemory();
    PersistentCacheStore store(*prefs);
    store.attach(cache);
    // Fills the manifest to its limit of 48 pairs. The details bucket holds 64 entries, so nothing
    // is evicted from memory during this case.
    for (int i = 0; i < 48; ++i) cache.details().put(QStringLiteral("movie:%1").arg(i), film(QString::number(i)));
    QVERIFY(waitForManifest(store, 48));
    QVERIFY(prefs->contains(QStringLiteral("cache.details.movie:0")));
    cache.details().put(QStringLiteral("movie:48"), film(QStringLiteral("48")));
    // The count stays at 48 when one pair replaces another, so the wait is for the oldest record
    // to disappear.
    QVERIFY(QTest::qWaitFor([&] { return !prefs->contains(QStringLiteral("cache.details.movie:0")); }, test::kRealWaitMs));
    const auto pairs = store.manifest();
    QCOMPARE(pairs.size(), 48);
    QCOMPARE(pairs.front().second, QStringLiteral("movie:1"));
    QCOMPARE(pairs.back().second, QStringLiteral("movie:48"));
    // Counts the records themselves: a dropped pair must take its record along, or the preferences
    // would collect entries that no manifest names.
    QCOMPARE(prefs->keysWithPrefix(QStringLiteral("cache.details.")).size(), 48);
}

void TestPersistentCacheStore::restartOverTheSameFileBringsHomeAndDetailsBack() {
    // Declared first and so destroyed last, after the preferences that use a file inside it have
    // been closed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.sqlite"));
    FakeClock clock;
    const HomeFeed feed = homeFeed(QStringLiteral("saved"));
    const TrackBundle track(song("1"), {song("2")}, {}, {});
    {
        auto prefs = PreferencesStore::open(path);
        // Makes sure a real file is in use; with memory-only preferences the second half would
        // have nothing to read.
        QVERIFY(prefs->isPersistent());
        AppCache cache(clock);
        PersistentCacheStore store(*prefs);
        store.hydrate(cache);
        store.attach(cache);
        cache.home().put(QStringLiteral("home"), feed);
        cache.details().put(QStringLiteral("track:1"), track);
        QVERIFY(waitForManifest(store, 2));
    } // the store commits its pending writes when it closes

    // Ten minutes is past the 300 s window, so the restored entries must come back stale.
    clock.advanceBy(10min);
    auto prefs = PreferencesStore::open(path);
    AppCache cache(clock);
    PersistentCacheStore store(*prefs);
    store.hydrate(cache);
    store.attach(cache);
    // Peeking neither loads nor refreshes, so equality here shows what came from the file.
    QCOMPARE(cache.home().peekAs<HomeFeed>(QStringLiteral("home")), feed);
    QCOMPARE(cache.details().peekAs<TrackBundle>(QStringLiteral("track:1")), track);

    // Stale after the restart: served at once and refreshed by the read.
    QVERIFY(!cache.home().isFresh(QStringLiteral("home")));
    int loads = 0;
    const HomeFeed fresh = homeFeed(QStringLiteral("fresh"));
    auto p = launch(cache.home().getAs<HomeFeed>(QStringLiteral("home"), [&]() -> QCoro::Task<HomeFeed> {
        ++loads;
        co_return fresh;
    }));
    QVERIFY(QTest::qWaitFor([&] { return p->done; }, test::kRealWaitMs));
    // The loader finishes without waiting for anything, yet this read still answers with the
    // restored feed. The fresh one is for the next reader.
    QCOMPARE(*p->value, feed);
    QCOMPARE(loads, 1);
    QCOMPARE(cache.home().peekAs<HomeFeed>(QStringLiteral("home")), fresh);
}

void TestPersistentCacheStore::restoredEntriesKeepStampAndVersion() {
    FakeClock clock;
    auto prefs = PreferencesStore::inMemory();
    // One second old, well inside the 300 s window; the second stamp is 400 s old and outside it.
    const qint64 t1 = clock.now().toMSecsSinceEpoch() - 1000;
    const qint64 t2 = clock.now().toMSecsSinceEpoch() - 400000;
    prefs->setString(QStringLiteral("cache.details.movie:1"), entryText(t1, 1, film("1").toJson()));
    // Seeded without a version, which must be read as 0 and not treated as damage.
    prefs->setString(QStringLiteral("cache.details.movie:2"), entryText(t2, std::nullopt, film("2").toJson()));
    // The entry with the older stamp is listed last on purpose: the place in the manifest, not the
    // stamp, decides how recently used a restored entry is.
    prefs->setString(kManifest, manifestText({{"details", "movie:1"}, {"details", "movie:2"}}));
    AppCache cache(clock);
    PersistentCacheStore store(*prefs);
    store.hydrate(cache);
    const auto one = cache.details().peek(QStringLiteral("movie:1"));
    const auto two = cache.details().peek(QStringLiteral("movie:2"));
    QVERIFY(one && two);
    QCOMPARE(one->version, 1);
    QCOMPARE(two->version, 0);
    // Records hold milliseconds and the cache holds microseconds, so the restored stamp is the
    // seeded number times 1,000.
    QCOMPARE(one->storedAt, EpochMicros(std::chrono::milliseconds(t1)));
    QCOMPARE(two->storedAt, EpochMicros(std::chrono::milliseconds(t2)));
    QVERIFY(cache.details().isFresh(QStringLiteral("movie:1")));
    QVERIFY(!cache.details().isFresh(QStringLiteral("movie:2")));
    // Oldest first in the manifest, so the newest ends up most recently used.
    QCOMPARE(cache.details().entries().back().first, QStringLiteral("movie:2"));
}

void TestPersistentCacheStore::damagedEntryIsDroppedOthersRestored_data() {
    QTest::addColumn<QString>("text");
    // A sound film, so that in the rows using it the stamp or the version is the only thing wrong.
    const Json item = film("bad").toJson();
    QTest::newRow("not JSON") << QStringLiteral("{not json");
    QTest::newRow("not an object") << QStringLiteral("[1,2]");
    QTest::newRow("no v") << QStringLiteral(R"({"t":1,"ver":0})");
    QTest::newRow("null v") << QStringLiteral(R"({"t":1,"ver":0,"v":null})");
    QTest::newRow("no t") << QString::fromStdString(json::dump(Json{{"ver", 0}, {"v", item}}));
    QTest::newRow("real t") << QString::fromStdString(json::dump(Json{{"t", 1.5}, {"v", item}}));
    QTest::newRow("text t") << QString::fromStdString(json::dump(Json{{"t", "1"}, {"v", item}}));
    // Larger than the signed 64-bit maximum of 9,223,372,036,854,775,807 but still valid as an
    // unsigned number, so it parses as JSON and must be refused by the range check.
    QTest::newRow("t beyond 64 bits") << QString::fromStdString(json::dump(Json{{"t", 9999999999999999999ULL}, {"v", item}}));
    // Fits in 64 bits as milliseconds, but times 1,000 it is 9.3 x 10^18 microseconds, above the
    // signed limit of about 9.22 x 10^18. It has to be refused before the conversion overflows.
    QTest::newRow("t beyond the stamp range")
        << QString::fromStdString(json::dump(Json{{"t", 9300000000000000LL}, {"v", item}}));
    QTest::newRow("text ver") << QString::fromStdString(json::dump(Json{{"t", 1}, {"ver", "1"}, {"v", item}}));
    // Valid JSON with a valid stamp, but the object has only an id, so the failure comes from
    // decoding the film itself.
    QTest::newRow("decoder fails") << QString::fromStdString(json::dump(Json{{"t", 1}, {"v", Json{{"id", "x"}}}}));
}

void TestPersistentCacheStore::damagedEntryIsDroppedOthersRestored() {
    QFETCH(QString, text);
    auto prefs = PreferencesStore::inMemory();
    prefs->setString(QStringLiteral("cache.details.movie:good1"), entryText(1, 0, film("good1").toJson()));
    prefs->setString(QStringLiteral("cache.details.movie:bad"), text);
    prefs->setString(QStringLiteral("cache.explore.years"), entryText(1, 0, Json::array({2020})));
    // The damaged pair stands between two sound ones, so the case also shows that hydration
    // carries on after a bad entry.
    prefs->setString(kManifest, manifestText({{"details", "movie:good1"}, {"details", "movie:bad"}, {"explore", "years"}}));
    AppCache cache;
    PersistentCacheStore store(*prefs);
    store.hydrate(cache);
    QVERIFY(!prefs->contains(QStringLiteral("cache.details.movie:bad")));
    QVERIFY(!cache.details().contains(QStringLiteral("movie:bad")));
    QCOMPARE(cache.details().peekAs<MediaItem>(QStringLiteral("movie:good1")), film("good1"));
    QCOMPARE(cache.explore().peekAs<QList<int>>(QStringLiteral("years")), QList<int>{2020});
    // The manifest is rewritten without the damaged pair, and the others keep their order.
    QCOMPARE(*prefs->getString(kManifest), manifestText({{"details", "movie:good1"}, {"explore", "years"}}));
}

void TestPersistentCacheStore::damagedManifestRestoresNothingAndIsKept_data() {
    QTest::addColumn<QString>("manifest");
    QTest::newRow("not JSON") << QStringLiteral("[[");
    QTest::newRow("object") << QStringLiteral(R"({"details":"movie:1"})");
    // The first pair is sound, but one bad element makes the whole manifest unusable; nothing is
    // restored from the readable part.
    QTest::newRow("element not an array") << QStringLiteral(R"([["details","movie:1"],"x"])");
    QTest::newRow("number in a pair") << QStringLiteral(R"([["details",1]])");
    QTest::newRow("null in a pair") << QStringLiteral(R"([["details",null]])");
    QTest::newRow("three texts") << QStringLiteral(R"([["details","movie:1","x"]])");
}

void TestPersistentCacheStore::damagedManifestRestoresNothingAndIsKept() {
    QFETCH(QString, manifest);
    auto prefs = PreferencesStore::inMemory();
    // A sound record, so an empty cache afterwards can only be due to the manifest.
    prefs->setString(QStringLiteral("cache.details.movie:1"), entryText(1, 0, film("1").toJson()));
    prefs->setString(kManifest, manifest);
    AppCache cache;
    PersistentCacheStore store(*prefs);
    store.hydrate(cache);
    QCOMPARE(cache.details().size(), 0);
    // An unreadable manifest is left as it was, along with the records, unlike a damaged entry,
    // which is deleted.
    QCOMPARE(*prefs->getString(kManifest), manifest);
    QVERIFY(prefs->contains(QStringLiteral("cache.details.movie:1")));

    // The next save starts a manifest of its own.
    store.attach(cache);
    cache.details().put(QStringLiteral("movie:2"), film("2"));
    // One pair means the new manifest names only "movie:2". The older record of "movie:1" is not
    // listed again.
    QVERIFY(waitForManifest(store, 1));
}

void TestPersistentCacheStore::pairWithoutCodecIsDroppedValueKept() {
    auto prefs = PreferencesStore::inMemory();
    const QString rails = entryText(1, 0, Json::array());
    prefs->setString(QStringLiteral("cache.explore.rails#true"), rails);
    prefs->setString(QStringLiteral("cache.details.movie:1"), entryText(1, 0, film("1").toJson()));
    // Three different fates: "rails#true" has a record but no decoder, "movie:1" is sound, and
    // "movie:gone" has no record at all.
    prefs->setString(kManifest, manifestText({{"explore", "rails#true"}, {"details", "movie:1"}, {"details", "movie:gone"}}));
    AppCache cache;
    PersistentCacheStore store(*prefs);
    store.hydrate(cache);
    // The pair goes but its record stays byte for byte. Having no decoder for a key is not taken
    // as a sign that its value is damaged.
    QCOMPARE(*prefs->getString(QStringLiteral("cache.explore.rails#true")), rails);
    QCOMPARE(*prefs->getString(kManifest), manifestText({{"details", "movie:1"}}));
    QCOMPARE(cache.explore().size(), 0);
    QCOMPARE(cache.details().size(), 1);
}

void TestPersistentCacheStore::hydrateReplacesHeldKeyAsNewest() {
    auto prefs = PreferencesStore::inMemory();
    // The stamp is 5 ms after the epoch, far older than the value put into memory below, and the
    // restored one still wins.
    prefs->setString(QStringLiteral("cache.details.movie:1"), entryText(5, 0, film("restored").toJson()));
    prefs->setString(kManifest, manifestText({{"details", "movie:1"}}));
    AppCache cache;
    cache.details().put(QStringLiteral("movie:1"), film("memory"));
    cache.details().put(QStringLiteral("movie:2"), film("2"));
    PersistentCacheStore store(*prefs);
    store.hydrate(cache);
    QCOMPARE(cache.details().peekAs<MediaItem>(QStringLiteral("movie:1")), film("restored"));
    // Restoring moves "movie:1" from the oldest place to the newest, behind "movie:2". Since
    // hydrate() overwrites held keys, calling it after newer values were stored would replace
    // them.
    QCOMPARE(cache.details().entries().back().first, QStringLiteral("movie:1"));
}

void TestPersistentCacheStore::interleavedSavesKeepBothPairs() {
    AppCache cache;
    auto prefs = PreferencesStore::inMemory();
    PersistentCacheStore store(*prefs);
    store.attach(cache);
    // Two loads finishing in the reverse order of their start, both in one turn.
    SharedFuture<std::any> first, second;
    auto a = launch(cache.details().get(QStringLiteral("movie:a"), [&]() -> QCoro::Task<std::any> {
        // Copied into the coroutine before it suspends, so the wait does not depend on the lambda
        // object still being there.
        const auto f = first;
        co_return co_await f;
    }));
    auto b = launch(cache.explore().get(QStringLiteral("years"), [&]() -> QCoro::Task<std::any> {
        const auto f = second;
        co_return co_await f;
    }));
    // The load that started second is answered first, with no event loop turn between the two
    // answers.
    second.setValue(std::any(QList<int>{2001}));
    first.setValue(std::any(film("a")));
    QVERIFY(QTest::qWaitFor([&] { return a->done && b->done; }, test::kRealWaitMs));
    // If both saves worked from the same earlier manifest, the later write would lose the other's
    // pair and the count would stay at 1.
    QVERIFY(waitForManifest(store, 2));
    // The pairs stand in the order the loads finished, not the order they were started.
    QCOMPARE(*prefs->getString(kManifest), manifestText({{"explore", "years"}, {"details", "movie:a"}}));
    // And a save made straight away between queued ones.
    cache.home().put(QStringLiteral("home"), homeFeed(QStringLiteral("x")));
    // Calls save() directly, while the home put just before it may still be queued. Four pairs
    // afterwards show that neither overwrote the other.
    store.save(QStringLiteral("details"), QStringLiteral("movie:b"), CacheEntry<std::any>{film("b"), {}, 0});
    QVERIFY(waitForManifest(store, 4));
    QVERIFY(prefs->contains(QStringLiteral("cache.home.home")));
    QVERIFY(prefs->contains(QStringLiteral("cache.details.movie:b")));
}

void TestPersistentCacheStore::entriesStoredBeforeAttachAreNotMirrored() {
    AppCache cache;
    auto prefs = PreferencesStore::inMemory();
    PersistentCacheStore store(*prefs);
    cache.details().put(QStringLiteral("movie:early"), film("early"));
    // attach() mirrors only what is stored from here on; it does not go through entries already
    // held.
    store.attach(cache);
    cache.details().put(QStringLiteral("movie:late"), film("late"));
    // The later save serves as the mark: once its pair is alone in the manifest, the early entry's
    // absence is not just a matter of timing.
    QVERIFY(waitForManifest(store, 1));
    QVERIFY(!prefs->contains(QStringLiteral("cache.details.movie:early")));
}

void TestPersistentCacheStore::manifestCountsAllBuckets() {
    AppCache cache;
    auto prefs = PreferencesStore::inMemory();
    PersistentCacheStore store(*prefs);
    store.attach(cache);
    cache.home().put(QStringLiteral("home"), homeFeed(QStringLiteral("h")));
    cache.explore().put(QStringLiteral("categories"), QStringList{QStringLiteral("a")});
    // With home and categories already saved, these 47 make 49 saves, one more than the limit
    // shared by all buckets. The home pair is the oldest and drops out.
    for (int i = 0; i < 47; ++i) cache.details().put(QStringLiteral("movie:%1").arg(i), film(QString::number(i)));
    // Waits for the record of the last put, because the count can reach 48 before the 49th save
    // has run.
    QVERIFY(QTest::qWaitFor([&] { return prefs->contains(QStringLiteral("cache.details.movie:46")); }, test::kRealWaitMs));
    QVERIFY(!prefs->contains(QStringLiteral("cache.home.home")));
    QCOMPARE(store.manifest().size(), 48);
    QCOMPARE(store.manifest().front(), (PersistentCacheStore::Pair{"explore", "categories"}));
    // Out of the mirror, still in memory.
    QVERIFY(cache.home().contains(QStringLiteral("home")));
}

VEL_TEST_MAIN_CORE(TestPersistentCacheStore)
#include "tst_persistent_cache_store.moc"
