/*
 * Checks how the feed, series and artist records are read from JSON, written back, compared and
 * hashed, and what they derive from their contents. Table rows name a record type as text and
 * carry the document as bytes; `codec` turns the name into functions for that type, so one test
 * body serves several records. The tests cover the exact bytes written, the kind of error for a
 * malformed document, and equality together with hashes. Two further tests build records directly
 * to check the slides a feed shows and the shape of a section.
 */
#include "core/models/artist_profile.h"
#include "core/models/home_feed.h"
#include "core/models/series_models.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

#include <functional>

using namespace vel;
using namespace std::chrono_literals;

// Test table columns store their values in QVariant, which needs these types declared. The macro
// has to stand at global scope and before the first use as a column.
Q_DECLARE_METATYPE(vel::JsonError::Kind)
Q_DECLARE_METATYPE(vel::HomeFeed)

namespace {

// Macros and not constants, because the compiler joins neighbouring string literals and the
// samples can be placed inside larger documents. The keys stand in the order the record writes
// them, since the results are compared byte for byte.
#define ITEM R"({"id":"s1","title":"Song","subtitle":"Artist","kind":"song","artSeed":7})"
#define EPISODE R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"Pilot","durationMs":1500,"source":{"durationMs":1500}})"
// Differs from the first episode in id, number, title and duration, so swapping the two in a list
// makes a visible difference.
#define EPISODE2 R"({"id":"e2","seasonNumber":1,"episodeNumber":2,"title":"Two","durationMs":1600,"source":{"durationMs":1600}})"

// A feed with every kind of record and every optional key in use, in the order
// the records write it.
const char kFullFeed[] =
    R"({"sliders":[{"eyebrow":"NEW","title":"Hero","subtitle":"Now","artSeed":3,"itemId":"m1",)"
    R"("item":{"id":"m1","title":"Film","subtitle":"2019","kind":"movie","artSeed":11,"rating":7.5}}],)"
    R"("sections":[{"id":"latest_tracks","title":"Latest","items":[)" ITEM R"(]},{"title":"Untitled id","items":[]}],)"
    R"("history":[{"item":{"id":"e9","title":"Ep","subtitle":"S1","kind":"series","artSeed":-2,)"
    R"("source":{"videoUrl":"https://cdn.example/e9.m3u8","durationMs":2400000}},"progress":0.25}],)"
    R"("featured":[{"id":"a1","title":"Singer","subtitle":"","kind":"artist","artSeed":0,"views":12}],)"
    R"("trending":[{"id":"p1","title":"Cast","subtitle":"Host","kind":"podcast","artSeed":5,"isPodcastEpisode":true}]})";

// Hides the record type behind functions that take only JSON. Each call reads the record afresh
// from its document, so an error in reading comes out of whichever function was called.
struct Codec {
    std::function<Json(const Json &)> reencode;
    std::function<bool(const Json &, const Json &)> equal;
    std::function<size_t(const Json &)> hash;
};

template<typename T>
Codec codecOf() {
    // The lambdas capture nothing; the type is fixed by the template argument. The hash uses one
    // fixed seed, because two hashes can only be compared when their seeds are equal.
    return {[](const Json &doc) { return T::fromJson(doc).toJson(); },
            [](const Json &a, const Json &b) { return T::fromJson(a) == T::fromJson(b); },
            [](const Json &doc) { return qHash(T::fromJson(doc), 5); }};
}

const Codec &codec(const QString &type) {
    // Built once, on the first call, and constant from then on, so the reference returned below
    // stays valid for the rest of the run.
    static const QHash<QString, Codec> codecs{
        {QStringLiteral("feed"), codecOf<HomeFeed>()},     {QStringLiteral("slider"), codecOf<SliderItem>()},
        {QStringLiteral("section"), codecOf<MediaSection>()}, {QStringLiteral("history"), codecOf<HistoryEntry>()},
        {QStringLiteral("season"), codecOf<Season>()},     {QStringLiteral("episode"), codecOf<Episode>()},
        {QStringLiteral("artist"), codecOf<ArtistProfile>()},
    };
    const auto it = codecs.find(type);
    // A wrong name in a table row is an error in the test itself, so it ends the whole program and
    // not just the row.
    if (it == codecs.end()) qFatal("no codec for %s", qPrintable(type));
    return *it;
}

// Gives the exact bytes of the written JSON, so that key order and number form count in a
// comparison, not only the values.
QByteArray dumped(const Json &value) {
    return QByteArray::fromStdString(json::dump(value));
}

MediaItem item(const char *id, const char *title, const char *subtitle, MediaKind kind, std::int64_t seed) {
    return MediaItem(QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(subtitle), kind, seed);
}

} // namespace

class TestFeedModels : public QObject {
    Q_OBJECT
private slots:
    void effectiveSlides_data();
    void effectiveSlides();
    void fullFeedRoundTrip();
    void rewrites_data();
    void rewrites();
    void malformedRecordFails_data();
    void malformedRecordFails();
    void equality_data();
    void equality();
    void sectionShape();
};

void TestFeedModels::effectiveSlides_data() {
    QTest::addColumn<HomeFeed>("feed");
    QTest::addColumn<QList<SliderItem>>("slides");

    // Title, subtitle, seed and id differ between the three items, so a slide filled from the
    // wrong item or the wrong field shows up.
    const MediaItem a = item("f1", "Film A", "2019", MediaKind::Movie, 11);
    const MediaItem b = item("f2", "Show B", "S2", MediaKind::Series, 12);
    const MediaItem c = item("t1", "Song C", "Singer", MediaKind::Song, 13);
    const SliderItem own(QStringLiteral("NEW"), QStringLiteral("Hero"), QStringLiteral("Now"), 3);

    // Without sliders of its own, the feed makes one slide per item, featured ones before trending
    // ones. Title, subtitle, seed and id are copied from the item, the item itself goes along, and
    // the small heading tells which list it came from.
    QTest::newRow("made from featured, then trending")
        << HomeFeed({}, {}, {}, {a, b}, {c})
        << QList<SliderItem>{
               SliderItem(QStringLiteral("FEATURED"), QStringLiteral("Film A"), QStringLiteral("2019"), 11,
                          QStringLiteral("f1"), a),
               SliderItem(QStringLiteral("FEATURED"), QStringLiteral("Show B"), QStringLiteral("S2"), 12,
                          QStringLiteral("f2"), b),
               SliderItem(QStringLiteral("TRENDING"), QStringLiteral("Song C"), QStringLiteral("Singer"), 13,
                          QStringLiteral("t1"), c)};
    // One slider of its own is enough to keep featured and trending items out; the lists are not
    // joined.
    QTest::newRow("own slider wins") << HomeFeed({own}, {}, {}, {a, b}, {c}) << QList<SliderItem>{own};
    QTest::newRow("nothing to show") << HomeFeed() << QList<SliderItem>{};
}

void TestFeedModels::effectiveSlides() {
    QFETCH(HomeFeed, feed);
    QFETCH(QList<SliderItem>, slides);
    QCOMPARE(feed.effectiveSlides(), slides);
}

// The sample is already in written order, so reading and writing it must give back the same bytes.
// Comparing the bytes finds a lost or moved key that reading twice would hide.
void TestFeedModels::fullFeedRoundTrip() {
    const HomeFeed feed = HomeFeed::fromJson(json::parse(std::string_view(kFullFeed)));
    // The section without an id is counted as well, as its id is optional.
    QCOMPARE(feed.sections().size(), 2);
    QCOMPARE(feed.history().first().progress(), 0.25);
    QCOMPARE(dumped(feed.toJson()), QByteArray(kFullFeed));
    // Goes through text and not just the JSON value, so the second feed shares nothing with the
    // first and equality and hash must come from the contents.
    const HomeFeed back = HomeFeed::fromJson(json::parse(json::dump(feed.toJson())));
    QVERIFY(back == feed);
    QCOMPARE(qHash(back), qHash(feed));
}

void TestFeedModels::rewrites_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("document");
    // What the record writes after reading `document`.
    QTest::addColumn<QByteArray>("written");

    // The order in which a feed writes its lists. All five keys are written even when the lists
    // are empty.
    const QByteArray emptyFeed = R"({"sliders":[],"sections":[],"history":[],"featured":[],"trending":[]})";
    QTest::newRow("feed of empty lists") << "feed" << emptyFeed << emptyFeed;
    // Reading goes by key and not by position, and a key the record does not know, x here, is gone
    // after writing.
    QTest::newRow("feed keys reordered, unknown dropped")
        << "feed" << QByteArray(R"({"trending":[],"featured":[],"x":1,"history":[],"sections":[],"sliders":[]})")
        << emptyFeed;

    // An absent, a null and an empty id all mean "no id", and in these three rows the key is left
    // out on writing.
    QTest::newRow("section without id") << "section" << QByteArray(R"({"title":"T","items":[]})")
                                        << QByteArray(R"({"title":"T","items":[]})");
    QTest::newRow("section with null id") << "section" << QByteArray(R"({"id":null,"title":"T","items":[]})")
                                          << QByteArray(R"({"title":"T","items":[]})");
    QTest::newRow("section with empty id") << "section" << QByteArray(R"({"id":"","title":"T","items":[]})")
                                           << QByteArray(R"({"title":"T","items":[]})");
    QTest::newRow("section keys reordered") << "section" << QByteArray(R"({"items":[)" ITEM R"(],"title":"T","id":"k"})")
                                            << QByteArray(R"({"id":"k","title":"T","items":[)" ITEM R"(]})");

    // Progress is a real number: a whole 1 is accepted on reading but written as 1.0.
    QTest::newRow("whole progress is a real") << "history" << QByteArray(R"({"item":)" ITEM R"(,"progress":1})")
                                              << QByteArray(R"({"item":)" ITEM R"(,"progress":1.0})");
    QTest::newRow("zero progress is a real") << "history" << QByteArray(R"({"progress":0,"item":)" ITEM R"(})")
                                             << QByteArray(R"({"item":)" ITEM R"(,"progress":0.0})");

    QTest::newRow("slider without item") << "slider"
                                         << QByteArray(R"({"eyebrow":"NEW","title":"T","subtitle":"S","artSeed":3})")
                                         << QByteArray(R"({"eyebrow":"NEW","title":"T","subtitle":"S","artSeed":3})");
    // A null itemId counts as absent and is left out. It is not filled in from the item, although
    // that has the id s1.
    QTest::newRow("slider with null id and an item")
        << "slider" << QByteArray(R"({"item":)" ITEM R"(,"itemId":null,"eyebrow":"E","title":"T","subtitle":"S","artSeed":-3})")
        << QByteArray(R"({"eyebrow":"E","title":"T","subtitle":"S","artSeed":-3,"item":)" ITEM R"(})");

    QTest::newRow("episode without marks") << "episode" << QByteArray(EPISODE) << QByteArray(EPISODE);
    // Zero is a real position, the very start, and must be written; only the null recapEndMs
    // disappears. Testing the value for zero instead of for presence would lose the mark.
    QTest::newRow("episode with zero intro start")
        << "episode"
        << QByteArray(R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"Pilot","durationMs":1500,"source":{"durationMs":1500},"introStartMs":0,"introEndMs":90000,"recapEndMs":null})")
        << QByteArray(R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"Pilot","durationMs":1500,"source":{"durationMs":1500},"introStartMs":0,"introEndMs":90000})");
    // Every optional key is present, and the input is in reverse order. The source inside is
    // reordered too: its audioUrl is written before durationMs.
    QTest::newRow("episode keys reordered")
        << "episode"
        << QByteArray(R"({"synopsis":"Syn","artworkUrl":"https://img.example/e.jpg","recapEndMs":5000,"introEndMs":90000,"introStartMs":30000,"subtitleAsset":"subs/e1.vtt","source":{"durationMs":1500,"audioUrl":"https://cdn.example/e1.mp3"},"durationMs":1500,"title":"Pilot","episodeNumber":2,"seasonNumber":3,"id":"e1"})")
        << QByteArray(R"({"id":"e1","seasonNumber":3,"episodeNumber":2,"title":"Pilot","durationMs":1500,"source":{"audioUrl":"https://cdn.example/e1.mp3","durationMs":1500},"subtitleAsset":"subs/e1.vtt","introStartMs":30000,"introEndMs":90000,"recapEndMs":5000,"artworkUrl":"https://img.example/e.jpg","synopsis":"Syn"})");

    // The keys change places but the episodes keep the order they were given in.
    QTest::newRow("season") << "season" << QByteArray(R"({"episodes":[)" EPISODE "," EPISODE2 R"(],"number":1})")
                            << QByteArray(R"({"number":1,"episodes":[)" EPISODE "," EPISODE2 R"(]})");
    QTest::newRow("season without episodes") << "season" << QByteArray(R"({"number":0,"episodes":[]})")
                                             << QByteArray(R"({"number":0,"episodes":[]})");

    // Empty text, zero and empty lists are proper values for an artist and are written out, unlike
    // the empty id of a section.
    QTest::newRow("artist with empty lists")
        << "artist" << QByteArray(R"({"albumIds":[],"topSongIds":[],"listeners":0,"bio":"","artistItemId":"a1"})")
        << QByteArray(R"({"artistItemId":"a1","bio":"","listeners":0,"topSongIds":[],"albumIds":[]})");
    // The number is 2 to the power of 53 plus 1, which a double cannot hold: it would come back as
    // 9007199254740992. The count must stay an integer from reading to writing.
    QTest::newRow("artist with a large audience")
        << "artist"
        << QByteArray(R"({"artistItemId":"a1","bio":"B","listeners":9007199254740993,"topSongIds":["s2","s1"],"albumIds":["al1"]})")
        << QByteArray(R"({"artistItemId":"a1","bio":"B","listeners":9007199254740993,"topSongIds":["s2","s1"],"albumIds":["al1"]})");
}

void TestFeedModels::rewrites() {
    QFETCH(QString, type);
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, written);
    const Codec &c = codec(type);
    const Json doc = json::parse(document);
    const Json out = c.reencode(doc);
    QCOMPARE(dumped(out), written);
    // What was written must read back as a record equal to the first, so dropped nulls and changed
    // number forms may not alter its meaning.
    QVERIFY(c.equal(doc, json::parse(dumped(out))));
}

void TestFeedModels::malformedRecordFails_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<JsonError::Kind>("kind");
    using K = JsonError::Kind;

    // A key that is absent, one that is null and one of another type are three different errors;
    // these three rows show them for the same key.
    QTest::newRow("feed without history")
        << "feed" << QByteArray(R"({"sliders":[],"sections":[],"featured":[],"trending":[]})") << K::Missing;
    QTest::newRow("feed with null history")
        << "feed" << QByteArray(R"({"sliders":[],"sections":[],"history":null,"featured":[],"trending":[]})") << K::Null;
    QTest::newRow("feed history as object")
        << "feed" << QByteArray(R"({"sliders":[],"sections":[],"history":{},"featured":[],"trending":[]})")
        << K::WrongType;
    // An error deep inside the document comes out with its own kind; the feed around it does not
    // replace it with another.
    QTest::newRow("feed history progress as text")
        << "feed"
        << QByteArray(R"({"sliders":[],"sections":[],"history":[{"item":)" ITEM R"(,"progress":"0.5"}],"featured":[],"trending":[]})")
        << K::WrongType;
    // The kind is text, as it should be, but names no media kind the item accepts. That is a bad
    // value and not a wrong type.
    QTest::newRow("feed featured episode kind")
        << "feed"
        << QByteArray(R"({"sliders":[],"sections":[],"history":[],"featured":[{"id":"x","title":"t","subtitle":"s","kind":"episode","artSeed":1}],"trending":[]})")
        << K::BadValue;
    QTest::newRow("feed trending element as text")
        << "feed" << QByteArray(R"({"sliders":[],"sections":[],"history":[],"featured":[],"trending":["s1"]})")
        << K::WrongType;
    QTest::newRow("feed section without title")
        << "feed" << QByteArray(R"({"sliders":[],"sections":[{"items":[]}],"history":[],"featured":[],"trending":[]})")
        << K::Missing;
    QTest::newRow("feed as list") << "feed" << QByteArray("[]") << K::WrongType;

    // The items are required even though they may be empty, while the id of a section may be left
    // out.
    QTest::newRow("section without items") << "section" << QByteArray(R"({"title":"T"})") << K::Missing;
    QTest::newRow("section with null items") << "section" << QByteArray(R"({"title":"T","items":null})") << K::Null;
    // Optional covers only absent and null. An id that is present must still be text.
    QTest::newRow("section id as number") << "section" << QByteArray(R"({"id":1,"title":"T","items":[]})")
                                          << K::WrongType;

    QTest::newRow("history without item") << "history" << QByteArray(R"({"progress":0.5})") << K::Missing;
    QTest::newRow("history item as text") << "history" << QByteArray(R"({"item":"s1","progress":0.5})") << K::WrongType;
    QTest::newRow("history with null progress") << "history" << QByteArray(R"({"item":)" ITEM R"(,"progress":null})")
                                                << K::Null;

    // Integer fields refuse 3.0 although it is whole. The reverse is allowed: the real field
    // progress accepts 1.
    QTest::newRow("slider seed as real")
        << "slider" << QByteArray(R"({"eyebrow":"E","title":"T","subtitle":"S","artSeed":3.0})") << K::WrongType;
    QTest::newRow("slider item as text")
        << "slider" << QByteArray(R"({"eyebrow":"E","title":"T","subtitle":"S","artSeed":3,"item":"s1"})")
        << K::WrongType;
    QTest::newRow("slider item without kind")
        << "slider"
        << QByteArray(R"({"eyebrow":"E","title":"T","subtitle":"S","artSeed":3,"item":{"id":"s","title":"t","subtitle":"s","artSeed":1}})")
        << K::Missing;
    QTest::newRow("slider item id as number")
        << "slider" << QByteArray(R"({"eyebrow":"E","title":"T","subtitle":"S","artSeed":3,"itemId":4})")
        << K::WrongType;

    QTest::newRow("season number as real") << "season" << QByteArray(R"({"number":1.0,"episodes":[]})")
                                           << K::WrongType;
    QTest::newRow("season without episodes") << "season" << QByteArray(R"({"number":1})") << K::Missing;
    // The broken episode has an id but none of its other required keys, and one such episode fails
    // the whole season.
    QTest::newRow("season with a broken episode") << "season" << QByteArray(R"({"number":1,"episodes":[{"id":"e1"}]})")
                                                  << K::Missing;

    QTest::newRow("episode without source")
        << "episode" << QByteArray(R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"P","durationMs":1})")
        << K::Missing;
    QTest::newRow("episode duration as real")
        << "episode"
        << QByteArray(R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"P","durationMs":1.5,"source":{"durationMs":1}})")
        << K::WrongType;
    // An optional mark is checked as strictly as a required number once it is there.
    QTest::newRow("episode intro start as real")
        << "episode"
        << QByteArray(R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"P","durationMs":1,"source":{"durationMs":1},"introStartMs":0.5})")
        << K::WrongType;
    QTest::newRow("episode intro end as text")
        << "episode"
        << QByteArray(R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"P","durationMs":1,"source":{"durationMs":1},"introEndMs":"90"})")
        << K::WrongType;
    QTest::newRow("episode season as text")
        << "episode"
        << QByteArray(R"({"id":"e1","seasonNumber":"1","episodeNumber":1,"title":"P","durationMs":1,"source":{"durationMs":1}})")
        << K::WrongType;
    // The bracket of the IPv6 host is never closed, so the text cannot be a valid URL. The type is
    // right, which makes it a bad value.
    QTest::newRow("episode bad address")
        << "episode"
        << QByteArray(R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"P","durationMs":1,"source":{"videoUrl":"http://[::1","durationMs":1}})")
        << K::BadValue;

    // Each element of the list is checked, not only the first: the number stands behind a proper
    // id.
    QTest::newRow("artist song id as number")
        << "artist" << QByteArray(R"({"artistItemId":"a1","bio":"","listeners":0,"topSongIds":["s1",2],"albumIds":[]})")
        << K::WrongType;
    QTest::newRow("artist listeners as real")
        << "artist" << QByteArray(R"({"artistItemId":"a1","bio":"","listeners":1.0,"topSongIds":[],"albumIds":[]})")
        << K::WrongType;
    QTest::newRow("artist without albums")
        << "artist" << QByteArray(R"({"artistItemId":"a1","bio":"","listeners":0,"topSongIds":[]})") << K::Missing;
    // An empty bio is accepted, as the other artist rows show, but null is not the same as empty
    // for a required key.
    QTest::newRow("artist with null bio")
        << "artist" << QByteArray(R"({"artistItemId":"a1","bio":null,"listeners":0,"topSongIds":[],"albumIds":[]})")
        << K::Null;
}

void TestFeedModels::malformedRecordFails() {
    QFETCH(QString, type);
    QFETCH(QByteArray, document);
    QFETCH(JsonError::Kind, kind);
    try {
        // The documents are well-formed JSON, so the error is expected from reading the record and
        // not from the parser.
        const Json out = codec(type).reencode(json::parse(document));
        // Reached only when the document was read without an error. The message then shows what
        // the record made of it, which tells which rule did not apply.
        QFAIL(("read as " + json::dump(out)).c_str());
    } catch (const JsonError &e) {
        QCOMPARE(e.kind(), kind);
    }
}

// The last column gives the expected answer for equality, and the test body expects the hashes to
// agree or differ along with it.
void TestFeedModels::equality_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");

    // The order of episodes is part of a season, so equality and hash must both depend on it.
    QTest::newRow("episodes in another order")
        << "season" << QByteArray(R"({"number":1,"episodes":[)" EPISODE "," EPISODE2 "]}")
        << QByteArray(R"({"number":1,"episodes":[)" EPISODE2 "," EPISODE "]}") << false;
    // Both documents give the same real number, so the way it was written leaves no trace in the
    // record.
    QTest::newRow("whole and real progress") << "history" << QByteArray(R"({"item":)" ITEM R"(,"progress":1})")
                                             << QByteArray(R"({"item":)" ITEM R"(,"progress":1.0})") << true;
    QTest::newRow("absent and empty section id") << "section" << QByteArray(R"({"title":"T","items":[]})")
                                                 << QByteArray(R"({"id":"","title":"T","items":[]})") << true;
    QTest::newRow("other section id") << "section" << QByteArray(R"({"id":"a","title":"T","items":[]})")
                                      << QByteArray(R"({"id":"b","title":"T","items":[]})") << false;
    // Zero and absent must differ in the hash as well; hashing an absent mark as plain 0 would
    // make these two alike.
    QTest::newRow("zero and absent intro start")
        << "episode"
        << QByteArray(R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"P","durationMs":1,"source":{"durationMs":1},"introStartMs":0})")
        << QByteArray(R"({"id":"e1","seasonNumber":1,"episodeNumber":1,"title":"P","durationMs":1,"source":{"durationMs":1}})")
        << false;
    QTest::newRow("top songs in another order")
        << "artist" << QByteArray(R"({"artistItemId":"a","bio":"","listeners":0,"topSongIds":["x","y"],"albumIds":[]})")
        << QByteArray(R"({"artistItemId":"a","bio":"","listeners":0,"topSongIds":["y","x"],"albumIds":[]})") << false;
    // The same id in the other list. The hash must tell the two lists apart and not just mix their
    // elements together.
    QTest::newRow("songs and albums swapped")
        << "artist" << QByteArray(R"({"artistItemId":"a","bio":"","listeners":0,"topSongIds":["x"],"albumIds":[]})")
        << QByteArray(R"({"artistItemId":"a","bio":"","listeners":0,"topSongIds":[],"albumIds":["x"]})") << false;
}

void TestFeedModels::equality() {
    QFETCH(QString, type);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    const Codec &c = codec(type);
    const Json x = json::parse(a);
    const Json y = json::parse(b);
    QCOMPARE(c.equal(x, y), equal);
    // Equal records must have equal hashes, or lookups in a QHash would miss them. Unequal hashes
    // are not guaranteed for different records in general; asking for them in these rows shows
    // that the differing field takes part in the hash.
    if (equal) QCOMPARE(c.hash(x), c.hash(y));
    else QVERIFY(c.hash(x) != c.hash(y));
}

void TestFeedModels::sectionShape() {
    const MediaItem artist = item("a", "A", "", MediaKind::Artist, 1);
    const MediaItem song = item("s", "S", "", MediaKind::Song, 2);
    // The first item decides the shape: the same two items give a circle with the artist in front
    // and a square with the song in front.
    QCOMPARE(MediaSection(QStringLiteral("T"), {artist, song}).shape(), std::optional(MediaShape::Circle));
    QCOMPARE(MediaSection(QStringLiteral("T"), {song, artist}).shape(), std::optional(MediaShape::Square));
    // Without items there is nothing to take a shape from, so the result is empty and callers have
    // to handle that case.
    QCOMPARE(MediaSection(QStringLiteral("T"), {}).shape(), std::nullopt);
}

VEL_TEST_MAIN_CORE(TestFeedModels)
#include "tst_feed_models.moc"
