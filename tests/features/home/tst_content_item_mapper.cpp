// The content-item reader: kinds, ids, parents, sources, dates and the strict
// keys whose wrong type fails the whole list.

#include "core/utils/text_hash.h"
#include "features/home/content_item_mapper.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {
// Malformed text throws here, before the reader under test is reached, so the rows have to be
// valid JSON even where their types are wrong.
Json parse(const QString &text) {
    return json::parse(text.toStdString());
}
QString kindOf(const MediaItem &item) {
    return QString::fromLatin1(mediaKindName(item.kind()).data());
}
// Lets a text column stand for an absent value and keeps it distinct from an id that is present
// but empty.
QString orNone(const std::optional<QString> &value) {
    return value.value_or(QStringLiteral("none"));
}
} // namespace

// Runs JSON text through mediaItemFromJson or mediaItemListFromJson without any network. The cases
// separate three treatments of a bad value: some keys read as absent, numbers are cut and clamped,
// and strict keys throw and take the whole list with them.
class TestContentItemMapper : public QObject {
    Q_OBJECT
private slots:
    // A known content_type decides the kind, then a known kind, and otherwise the item is a song;
    // podcast_episode overrides them all. The type also decides where parent_id goes: to the album
    // for a song, to the artist for an album, and nowhere for a playlist.
    void kindAndParents_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<QString>("artistId");
        QTest::addColumn<QString>("albumId");
        QTest::newRow("defaults to a song whose parent is its album")
            << R"({"id":"a","parent_id":"al"})" << "song" << false << "none" << "al";
        QTest::newRow("album parent is its artist")
            << R"({"id":"a","content_type":"album","parent_id":"ar"})" << "album" << false << "ar" << "none";
        QTest::newRow("playlist is an album without parent")
            << R"({"id":"a","content_type":"playlist","parent_id":"p"})" << "album" << false << "none" << "none";
        QTest::newRow("episode kind wins over movie")
            << R"({"id":"a","content_type":"movie","kind":"podcast_episode"})" << "podcast" << true << "none"
            << "none";
        // With no content_type the parent is kept as it is for a song, although the item becomes a
        // podcast; the row above has no parent to keep.
        QTest::newRow("episode without type keeps parent as album")
            << R"({"id":"a","kind":"podcast_episode","parent_id":"pc"})" << "podcast" << true << "none" << "pc";
        // The word episode is not a known content_type, so it does not count as a type and kind is
        // asked next.
        QTest::newRow("unknown type falls to kind")
            << R"({"id":"a","content_type":"episode","kind":"series"})" << "series" << false << "none" << "none";
        QTest::newRow("unknown type and kind is a song")
            << R"({"id":"a","content_type":"episode","kind":"clip"})" << "song" << false << "none" << "none";
        QTest::newRow("type words are case-sensitive")
            << R"({"id":"a","content_type":"Movie"})" << "song" << false << "none" << "none";
    }
    void kindAndParents() {
        QFETCH(QString, item);
        QFETCH(QString, kind);
        QFETCH(bool, episode);
        QFETCH(QString, artistId);
        QFETCH(QString, albumId);
        const MediaItem m = mediaItemFromJson(parse(item));
        QCOMPARE(kindOf(m), kind);
        QCOMPARE(m.isPodcastEpisode(), episode);
        QCOMPARE(orNone(m.artistId()), artistId);
        QCOMPARE(orNone(m.albumId()), albumId);
    }

    // A null id counts as missing, so ref_id takes its place, and the art seed is hashed from the
    // id finally chosen.
    void refIdStandsInForTheId() {
        const MediaItem m = mediaItemFromJson(parse(R"({"ref_id":"r-9","title":"T","id":null})"));
        QCOMPARE(m.id(), QStringLiteral("r-9"));
        QCOMPARE(m.subtitle(), QString());
        QCOMPARE(m.artSeed(), stableTextHash(QStringLiteral("r-9")));
        QVERIFY(!m.source());
        // Even an empty object gives an item, with an empty id, rather than an error.
        QCOMPARE(mediaItemFromJson(Json::object()).id(), QString());
    }

    // There is a single stream_url, and the kind decides whether it becomes the video or the audio
    // address.
    void sources_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("video");
        QTest::addColumn<qint64>("durationMs");
        QTest::newRow("movie plays video, duration cut toward zero")
            << "{\"content_type\":\"movie\",\"stream_url\":\"https://h/v.m3u8\",\"duration_ms\":1234.9}" << ""
            << "https://h/v.m3u8" << qint64(1234);
        QTest::newRow("song plays audio") << "{\"stream_url\":\"https://h/a.mp3\",\"duration_ms\":1234.9}"
                                          << "https://h/a.mp3" << "" << qint64(1234);
        // The episode mark outweighs the movie type here as well, so the stream is audio. The
        // missing duration reads as 0.
        QTest::newRow("episode of a movie type plays audio")
            << "{\"content_type\":\"movie\",\"kind\":\"podcast_episode\",\"stream_url\":\"https://h/e\"}" << "https://h/e" << ""
            << qint64(0);
        // A duration given as text is forgiven, unlike views, where text throws.
        QTest::newRow("duration of another type is 0") << "{\"stream_url\":\"https://h/a\",\"duration_ms\":\"9\"}"
                                                       << "https://h/a" << "" << qint64(0);
    }
    void sources() {
        QFETCH(QString, item);
        QFETCH(QString, audio);
        QFETCH(QString, video);
        QFETCH(qint64, durationMs);
        const MediaItem m = mediaItemFromJson(parse(item));
        QVERIFY(m.source());
        // An absent address turns into an empty text, so the empty columns check that the other
        // kind of stream was not set too.
        QCOMPARE(m.source()->audioUrl().value_or(QUrl()).toString(), audio);
        QCOMPARE(m.source()->videoUrl().value_or(QUrl()).toString(), video);
        QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(m.source()->duration()).count(), durationMs);
    }

    // Covers a missing address, an empty one and one that QUrl rejects for its unclosed bracket. A
    // duration alone does not make a source.
    void noSourceWithoutAUsableUrl() {
        for (const char *text : {R"({"duration_ms":5})", R"({"stream_url":""})", "{\"stream_url\":\"http://[::1\"}"})
            QVERIFY2(!mediaItemFromJson(parse(QString::fromLatin1(text))).source(), text);
    }

    // Wrong types, null and empty text all read as absent for these keys, so none of them can cost
    // the list an item.
    void lenientKeysNeverFail() {
        const MediaItem m = mediaItemFromJson(
            parse(R"({"artwork_url":"","backdrop_url":5,"artist_name":["x"],"album_name":null,"released_at":7})"));
        QVERIFY(!m.artworkUrl() && !m.backdropUrl() && !m.artistName() && !m.albumName() && !m.releasedAt());
    }

    // Cutting goes toward zero, so -12.9 gives -12 where rounding down would give -13. Values out
    // of range are clamped first, because converting them directly is undefined in C++.
    void numbersAreTruncatedAndClamped() {
        QCOMPARE(mediaItemFromJson(parse(R"({"views":-12.9})")).views(), std::optional<std::int64_t>(-12));
        QCOMPARE(mediaItemFromJson(parse(R"({"views":1e30})")).views(),
                 std::optional<std::int64_t>(std::numeric_limits<std::int64_t>::max()));
        QCOMPARE(truncatedInt(-1e12), std::numeric_limits<int>::min());
    }

    void strictKeysFailTheWholeList() {
        for (const char *key : {"content_type", "kind", "id", "ref_id", "stream_url", "parent_id", "title", "subtitle"}) {
            // The first item is valid, so the exception shows that one bad key in the second fails
            // the whole list instead of skipping that item.
            Json list = parse(R"([{"id":"ok"}, {}])");
            list[1][key] = 5;
            QVERIFY_THROWS_EXCEPTION(JsonError, mediaItemListFromJson(list));
        }
        QVERIFY_THROWS_EXCEPTION(JsonError, mediaItemFromJson(parse(R"({"views":"12"})")));
        // The outermost value must be a list: a single object or a text throws, whereas null is
        // accepted as an empty list in the next case.
        QVERIFY_THROWS_EXCEPTION(JsonError, mediaItemListFromJson(parse(R"({"id":"x"})")));
        QVERIFY_THROWS_EXCEPTION(JsonError, mediaItemListFromJson(parse(R"("x")")));
    }

    // Entries that are not objects are skipped without an error and the others keep their order,
    // in contrast to objects with a wrongly typed strict key.
    void listSkipsNonObjects() {
        const QList<MediaItem> items = mediaItemListFromJson(parse(R"([{"id":"a"}, 3, null, [1], {"id":"b"}])"));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].id(), QStringLiteral("a"));
        QCOMPARE(items[1].id(), QStringLiteral("b"));
        QVERIFY(mediaItemListFromJson(Json()).isEmpty());
    }

    // A time with an offset or Z is converted to UTC, so 10:00:00.5 at +03:30 becomes
    // 06:30:00.500Z, and a space may replace the T. 30 February does not exist, so that date is
    // absent while its item stays in the list.
    void releaseDates() {
        const QList<MediaItem> items = mediaItemListFromJson(parse(
            R"([{"id":"e","content_type":"episode","kind":"series"}, {"id":"c","content_type":"episode","kind":"clip"},
                {"id":"d","released_at":"2024-03-01 10:00:00.5+03:30"}, {"id":"u","released_at":"2024-02-30"},
                {"id":"z","released_at":"2024-03-01T10:00:00Z"}, {"id":"l","released_at":"2024-03-01"}])"));
        QCOMPARE(items.size(), 6);
        QCOMPARE(items[0].kind(), MediaKind::Series);
        QCOMPARE(items[1].kind(), MediaKind::Song);
        QCOMPARE(QString::fromStdString(json::formatDateTime(*items[2].releasedAt())),
                 QStringLiteral("2024-03-01T06:30:00.500Z"));
        QCOMPARE(items[2].releasedAt()->timeSpec(), Qt::UTC);
        QVERIFY(!items[3].releasedAt());
        QCOMPARE(items[4].releasedAt()->timeSpec(), Qt::UTC);
        // A date without a zone is taken as local time. Its instant depends on the machine's zone,
        // so only the time spec is compared.
        QCOMPARE(items[5].releasedAt()->timeSpec(), Qt::LocalTime);
    }
};

// As the class with Q_OBJECT is declared in this source file, the moc include has to follow it.
VEL_TEST_MAIN_CORE(TestContentItemMapper)
#include "tst_content_item_mapper.moc"
