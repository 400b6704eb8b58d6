/*
 * Checks how the detail bundles and the explore page are read from JSON and written back, and the
 * text of the offline-miss exception. Two table-driven tests share the codec lookup, which turns
 * the type name in a row into a read-then-write function: one compares the bytes written, the
 * other the kind of JsonError thrown. Output is compared as dumped text, so key order and the
 * presence of empty lists count as much as the values. A further test starts from constructed
 * values and compares them with operator== after a round trip.
 */
#include "core/data/detail_bundles.h"
#include "core/data/explore_page.h"
#include "core/data/offline_miss.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

#include <functional>

using namespace vel;

// Lets the error kind travel through a QVariant, which is how Qt Test stores the cells of the
// "kind" column. The macro specialises a Qt template, so it has to stand at global scope and ahead
// of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(vel::JsonError::Kind)

namespace {

// The sample records are macros rather than constants because the compiler joins neighbouring
// string literals, so a record can be spliced into the middle of a larger document. Their keys
// stand in the order the writer uses: the same fragment serves as input and as expected output,
// and swapping two keys here would break the byte comparison.
#define SONG R"({"id":"s1","title":"Song","subtitle":"Singer","kind":"song","artSeed":7})"
#define SONG2 R"({"id":"s2","title":"Other","subtitle":"Singer","kind":"song","artSeed":8})"
#define ALBUM R"({"id":"al1","title":"Album","subtitle":"Singer","kind":"album","artSeed":81})"
#define ARTIST R"({"id":"ar1","title":"Singer","subtitle":"Artist","kind":"artist","artSeed":41})"
#define SERIES R"({"id":"sr1","title":"Show","subtitle":"Drama","kind":"series","artSeed":51})"
#define PODCAST R"({"id":"pc1","title":"Cast","subtitle":"Science · Weekly","kind":"podcast","artSeed":71})"
#define PROFILE R"({"artistItemId":"ar1","bio":"B","listeners":5,"topSongIds":["s1"],"albumIds":["al1"]})"
#define SEASON R"({"number":1,"episodes":[{"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"Pilot","durationMs":1500,"source":{"durationMs":1500}}]})"

using Reencode = std::function<Json(const Json &)>;

// Hides the bundle type behind one signature, so that a table row can choose it by name. Errors
// from fromJson pass straight through, which malformedFails relies on.
template<typename T>
Reencode reencodeOf() {
    return [](const Json &doc) { return T::fromJson(doc).toJson(); };
}

// The table is built on the first call and lives until the process ends, so the returned reference
// stays valid. A new bundle type needs an entry here before a row can name it.
const Reencode &codec(const QString &type) {
    static const QHash<QString, Reencode> codecs{
        {QStringLiteral("track"), reencodeOf<TrackBundle>()},     {QStringLiteral("album"), reencodeOf<AlbumBundle>()},
        {QStringLiteral("artist"), reencodeOf<ArtistBundle>()},   {QStringLiteral("podcast"), reencodeOf<PodcastBundle>()},
        {QStringLiteral("series"), reencodeOf<SeriesBundle>()},   {QStringLiteral("page"), reencodeOf<ExplorePage>()},
    };
    const auto it = codecs.find(type);
    // A misspelt type in a row aborts the whole run instead of failing that row; it also keeps the
    // end iterator from being dereferenced below.
    if (it == codecs.end()) qFatal("no codec for %s", qPrintable(type));
    return *it;
}

QByteArray dumped(const Json &value) {
    return QByteArray::fromStdString(json::dump(value));
}

// Title, subtitle and seed are fixed, so two items differ by id and kind alone. The id is read as
// Latin-1, which is enough for the ASCII ids used here.
MediaItem item(const char *id, MediaKind kind) {
    return MediaItem(QString::fromLatin1(id), QStringLiteral("T"), QStringLiteral("S"), kind, 1);
}

} // namespace

class TestDetailBundles : public QObject {
    Q_OBJECT
private slots:
    void rewrites_data();
    void rewrites();
    void malformedFails_data();
    void malformedFails();
    void valuesRoundTrip();
    void offlineMissText();
};

// Qt Test calls this before rewrites() because of the _data suffix and then runs the test once per
// row. The column names must match the variable names in QFETCH there.
void TestDetailBundles::rewrites_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("document");
    // What the value writes after reading `document`.
    QTest::addColumn<QByteArray>("written");

    // Sets the key order the writer must produce: song, albumTracklist, moreByArtist,
    // artistAlbums, artist.
    const QByteArray fullTrack = R"({"song":)" SONG R"(,"albumTracklist":[)" SONG "," SONG2 R"(],"moreByArtist":[)" SONG2
                                 R"(],"artistAlbums":[)" ALBUM R"(],"artist":)" ARTIST "}";
    QTest::newRow("track, every key") << "track" << fullTrack << fullTrack;
    // The input holds the same keys backwards plus an unknown "x". The expected order is neither
    // that of the input nor alphabetical, so it has to come from the writer.
    QTest::newRow("track keys reordered, unknown dropped")
        << "track"
        << QByteArray(R"({"x":1,"artist":)" ARTIST R"(,"artistAlbums":[)" ALBUM R"(],"moreByArtist":[)" SONG2
                      R"(],"albumTracklist":[)" SONG "," SONG2 R"(],"song":)" SONG "}")
        << fullTrack;
    // Absent lists are written as [], while an absent artist leaves no key at all. A null artist
    // counts as absent.
    const QByteArray bareTrack = R"({"song":)" SONG R"(,"albumTracklist":[],"moreByArtist":[],"artistAlbums":[]})";
    QTest::newRow("track without artist or lists") << "track" << QByteArray(R"({"song":)" SONG "}") << bareTrack;
    QTest::newRow("track with null artist") << "track" << QByteArray(R"({"song":)" SONG R"(,"artist":null})")
                                            << bareTrack;
    QTest::newRow("one object reads as a list of it")
        << "track" << QByteArray(R"({"song":)" SONG R"(,"albumTracklist":)" SONG2 "}")
        << QByteArray(R"({"song":)" SONG R"(,"albumTracklist":[)" SONG2 R"(],"moreByArtist":[],"artistAlbums":[]})");
    // Reading is lenient about the container but not about its elements: "artistAlbums":null gives
    // an empty list here, whereas "artistAlbums":["al1"] is an error in malformedFails.
    QTest::newRow("a number, a text or null reads as no list")
        << "track" << QByteArray(R"({"song":)" SONG R"(,"albumTracklist":3,"moreByArtist":"x","artistAlbums":null})")
        << bareTrack;

    const QByteArray fullAlbum = R"({"album":)" ALBUM R"(,"tracklist":[)" SONG "," SONG2 R"(],"artist":)" ARTIST "}";
    QTest::newRow("album, every key") << "album" << fullAlbum << fullAlbum;
    QTest::newRow("album without artist") << "album" << QByteArray(R"({"tracklist":[)" SONG R"(],"album":)" ALBUM "}")
                                          << QByteArray(R"({"album":)" ALBUM R"(,"tracklist":[)" SONG "]}");

    const QByteArray fullArtist = R"({"artist":)" ARTIST R"(,"profile":)" PROFILE R"(,"topSongs":[)" SONG
                                  R"(],"albums":[)" ALBUM R"(],"facts":{"country":"IR","genres":["Pop"]}})";
    QTest::newRow("artist, every key") << "artist" << fullArtist << fullArtist;
    // Profile and facts are optional and vanish when null or empty, but topSongs and albums are
    // written even though the input lacks them.
    const QByteArray bareArtist = R"({"artist":)" ARTIST R"(,"topSongs":[],"albums":[]})";
    QTest::newRow("artist, empty facts are not written")
        << "artist" << QByteArray(R"({"artist":)" ARTIST R"(,"profile":null,"facts":{}})") << bareArtist;
    QTest::newRow("artist, facts as text read as empty facts")
        << "artist" << QByteArray(R"({"artist":)" ARTIST R"(,"facts":"many"})") << bareArtist;

    const QByteArray fullPodcast = R"({"podcast":)" PODCAST R"(,"relatedPodcasts":[)" PODCAST R"(],"episodes":[]})";
    QTest::newRow("podcast") << "podcast" << fullPodcast << fullPodcast;
    QTest::newRow("podcast, lists missing")
        << "podcast" << QByteArray(R"({"podcast":)" PODCAST "}")
        << QByteArray(R"({"podcast":)" PODCAST R"(,"relatedPodcasts":[],"episodes":[]})");

    const QByteArray fullSeries = R"({"series":)" SERIES R"(,"seasons":[)" SEASON "]}";
    QTest::newRow("series") << "series" << fullSeries << fullSeries;
    // The seasons key has to be present even when the list is empty; without it the read fails
    // with Missing, unlike the lists of the other bundles.
    QTest::newRow("series without seasons") << "series" << QByteArray(R"({"seasons":[],"series":)" SERIES "}")
                                            << QByteArray(R"({"series":)" SERIES R"(,"seasons":[]})");

    QTest::newRow("explore page") << "page" << QByteArray(R"({"hasMore":true,"items":[)" SONG "," ALBUM "]}")
                                  << QByteArray(R"({"items":[)" SONG "," ALBUM R"(],"hasMore":true})");
    QTest::newRow("empty last explore page") << "page" << QByteArray(R"({"items":[],"hasMore":false})")
                                             << QByteArray(R"({"items":[],"hasMore":false})");
}

// The first pass shows how a document is normalised, the second that normalising again changes
// nothing. For example, an albumTracklist given as one object becomes a list of one, and that list
// must then come back as it is.
void TestDetailBundles::rewrites() {
    QFETCH(QString, type);
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, written);
    const Json out = codec(type)(json::parse(document));
    QCOMPARE(dumped(out), written);
    // What was written reads back to the same value.
    QCOMPARE(dumped(codec(type)(out)), written);
}

// The expected kinds follow one pattern for required keys: Missing when the key is absent, Null
// when it is there with a null value, WrongType when it holds some other type. A null inside a
// list is the exception and counts as WrongType.
void TestDetailBundles::malformedFails_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<JsonError::Kind>("kind");
    using K = JsonError::Kind;

    QTest::newRow("not an object") << "track" << QByteArray(R"([)" SONG "]") << K::WrongType;
    QTest::newRow("track without song") << "track" << QByteArray(R"({"albumTracklist":[]})") << K::Missing;
    QTest::newRow("track with null song") << "track" << QByteArray(R"({"song":null})") << K::Null;
    QTest::newRow("track with song as list") << "track" << QByteArray(R"({"song":[)" SONG "]}") << K::WrongType;
    // The song object exists but lacks keys of its own, so the error raised while reading the
    // nested item must reach the caller with its kind unchanged.
    QTest::newRow("malformed song") << "track" << QByteArray(R"({"song":{"id":"s1"}})") << K::Missing;
    QTest::newRow("null list element") << "track" << QByteArray(R"({"song":)" SONG R"(,"moreByArtist":[null]})")
                                       << K::WrongType;
    QTest::newRow("text list element") << "track" << QByteArray(R"({"song":)" SONG R"(,"artistAlbums":["al1"]})")
                                       << K::WrongType;
    QTest::newRow("artist as text") << "track" << QByteArray(R"({"song":)" SONG R"(,"artist":"ar1"})") << K::WrongType;
    QTest::newRow("album without album") << "album" << QByteArray(R"({"tracklist":[]})") << K::Missing;
    QTest::newRow("malformed tracklist element")
        << "album" << QByteArray(R"({"album":)" ALBUM R"(,"tracklist":[{"id":"x"}]})") << K::Missing;
    QTest::newRow("artist bundle without artist") << "artist" << QByteArray(R"({"topSongs":[]})") << K::Missing;
    QTest::newRow("profile as text") << "artist" << QByteArray(R"({"artist":)" ARTIST R"(,"profile":"p"})")
                                     << K::WrongType;
    QTest::newRow("podcast without podcast") << "podcast" << QByteArray(R"({"episodes":[]})") << K::Missing;
    QTest::newRow("series without seasons") << "series" << QByteArray(R"({"series":)" SERIES "}") << K::Missing;
    QTest::newRow("series with null seasons") << "series" << QByteArray(R"({"series":)" SERIES R"(,"seasons":null})")
                                              << K::Null;
    // Seasons get no single-object leniency: what albumTracklist would read as a list of one is an
    // error here. The items of an explore page are just as strict.
    QTest::newRow("seasons as one object") << "series" << QByteArray(R"({"series":)" SERIES R"(,"seasons":)" SEASON "}")
                                           << K::WrongType;
    QTest::newRow("null season") << "series" << QByteArray(R"({"series":)" SERIES R"(,"seasons":[null]})")
                                 << K::WrongType;
    QTest::newRow("series without series") << "series" << QByteArray(R"({"seasons":[]})") << K::Missing;
    QTest::newRow("page without hasMore") << "page" << QByteArray(R"({"items":[]})") << K::Missing;
    QTest::newRow("page without items") << "page" << QByteArray(R"({"hasMore":false})") << K::Missing;
    QTest::newRow("page with null element") << "page" << QByteArray(R"({"items":[null],"hasMore":false})")
                                            << K::WrongType;
    QTest::newRow("page items as object") << "page" << QByteArray(R"({"items":)" SONG R"(,"hasMore":false})")
                                          << K::WrongType;
    QTest::newRow("page hasMore as text") << "page" << QByteArray(R"({"items":[],"hasMore":"yes"})") << K::WrongType;
    QTest::newRow("page with null hasMore") << "page" << QByteArray(R"({"items":[],"hasMore":null})") << K::Null;
}

// Catches JsonError alone, so an exception of another type is not mistaken for the expected
// failure.
void TestDetailBundles::malformedFails() {
    QFETCH(QString, type);
    QFETCH(QByteArray, document);
    QFETCH(JsonError::Kind, kind);
    try {
        (void)codec(type)(json::parse(document));
        // Reached only when the read threw nothing.
        QFAIL("read a malformed record");
    } catch (const JsonError &e) {
        QCOMPARE(e.kind(), kind);
    }
}

// Goes from value to JSON and back, so a field that toJson leaves out or fromJson ignores shows up
// as an inequality, provided operator== compares it.
void TestDetailBundles::valuesRoundTrip() {
    const MediaItem song = item("s1", MediaKind::Song);
    const MediaItem album = item("al1", MediaKind::Album);
    const MediaItem artist = item("ar1", MediaKind::Artist);
    const TrackBundle track(song, {song}, {}, {album}, artist);
    QVERIFY(TrackBundle::fromJson(track.toJson()) == track);
    // Built without an artist, the bundle must omit the key rather than write null; the rows above
    // show that both would read back the same, so the key itself is checked.
    const TrackBundle noArtist(song, {}, {}, {});
    QVERIFY(!noArtist.toJson().contains("artist"));
    QCOMPARE(TrackBundle::fromJson(noArtist.toJson()).artist(), std::nullopt);

    const ArtistBundle withProfile(artist, ArtistProfile(QStringLiteral("ar1"), QStringLiteral("Bio"), 9, {}, {}),
                                   {song}, {album});
    QVERIFY(ArtistBundle::fromJson(withProfile.toJson()) == withProfile);
    // No facts were passed to the constructor, and empty facts must leave no key.
    QVERIFY(!withProfile.toJson().contains("facts"));

    // The seasons differ by number, so losing one or swapping them would break the equality.
    const SeriesBundle series(item("sr1", MediaKind::Series), {Season(1, {}), Season(2, {})});
    QVERIFY(SeriesBundle::fromJson(series.toJson()) == series);
    const PodcastBundle podcast(item("pc1", MediaKind::Podcast), {item("pc2", MediaKind::Podcast)}, {});
    QVERIFY(PodcastBundle::fromJson(podcast.toJson()) == podcast);
    const AlbumBundle albumBundle(album, {song}, artist);
    QVERIFY(AlbumBundle::fromJson(albumBundle.toJson()) == albumBundle);
    const ExplorePage page({song, album}, true);
    QVERIFY(ExplorePage::fromJson(page.toJson()) == page);
}

// Catches through std::exception to prove that general handlers also see this error, with exactly
// this text.
void TestDetailBundles::offlineMissText() {
    try {
        throw OfflineMiss();
    } catch (const std::exception &e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("OfflineMiss: content is not available offline"));
    }
}

VEL_TEST_MAIN_CORE(TestDetailBundles)
#include "tst_detail_bundles.moc"
