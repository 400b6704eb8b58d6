/*
 * Checks how MediaItem, MediaSource and the content rating turn into JSON and back, which inputs
 * are refused and with which JsonError kind, and which differences count for equality and hashing.
 * In the table tests on whole items, a small JSON patch is laid over a minimal valid record and
 * read by MediaItem::fromJson. The result is then written out and compared as text, compared with
 * another item, or expected to have thrown. Expected texts are exact, so key order, number form
 * and the absence of unset keys are part of what is checked. The slots share no state and can run
 * in any order.
 */
#include "core/models/media_item.h"
#include "support/test_env.h"

#include <QTimeZone>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

// Lets the error table carry the enum through QVariant in addColumn and QFETCH. The macro has to
// stand outside any namespace, hence the qualified name and the place above the vel block.
Q_DECLARE_METATYPE(vel::JsonError::Kind)

namespace vel {
// QCOMPARE finds this overload through the argument's namespace, so it has to live in vel; a
// failed comparison then prints both items as JSON.
char *toString(const MediaItem &item) {
    // QtTest releases the returned text with delete[], which matches the new[] inside qstrdup; a
    // pointer into the temporary string would dangle.
    return qstrdup(json::dump(item.toJson()).c_str());
}
} // namespace vel

namespace {

Json parse(const QByteArray &text) {
    return json::parse(text);
}

// The five required fields, as the smallest valid record.
Json minimal() {
    // fieldReading checks the id s1 and the artSeed 7 again, so these values have to change
    // together with that test.
    return parse(R"({"id":"s1","title":"Song","subtitle":"Artist","kind":"song","artSeed":7})");
}

// `patch` laid over the minimal record (a null in it stays a null); a patch that
// is not an object is the whole record.
Json record(const QByteArray &patch, const QString &drop = {}) {
    const Json p = parse(patch);
    if (!p.is_object()) return p;
    Json out = minimal();
    // A key the minimal record already has is overwritten, a new one is added. {"rating":4} thus
    // gives six keys, {"kind":"Song"} still five.
    for (const auto &[key, value] : p.items()) out[key] = value;
    // The drop comes after the patch, so the named key is gone whatever the patch held. This is
    // how a table row asks for a missing key as opposed to a null one.
    if (!drop.isEmpty()) out.erase(drop.toStdString());
    return out;
}

// Lists the keys in the order the object yields them, so comparing the result checks the order as
// well as the set.
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items()) keys << QString::fromStdString(key);
    return keys;
}

} // namespace

// QtTest pairs a slot with the slot of the same name plus _data and runs it once per row, so the
// two names of a pair have to change together.
class TestMediaItem : public QObject {
    Q_OBJECT
private slots:
    void requiredFieldsOnly();
    void everyFieldInRecordOrder();
    void fieldReading_data();
    void fieldReading();
    void malformedRecordFails_data();
    void malformedRecordFails();
    void kinds_data();
    void kinds();
    void equality_data();
    void equality();
    void withoutSourceKeepsTrailer();
    void durationPrecision();
    void copyWithReplacesOnlyGivenFields();
    void addressesReadBackEqual_data();
    void addressesReadBackEqual();
    void builtAddressesReadBackEqual();
};

void TestMediaItem::requiredFieldsOnly() {
    const MediaItem item(QStringLiteral("s1"), QStringLiteral("Song"), QStringLiteral("Artist"), MediaKind::Song, 7);
    // Comparing text rather than Json values also pins the key order and shows that unset optional
    // fields leave no key, not even a null.
    QCOMPARE(QByteArray::fromStdString(json::dump(item.toJson())),
             QByteArray(R"({"id":"s1","title":"Song","subtitle":"Artist","kind":"song","artSeed":7})"));
    // Handing the record to the encoder writes the same object.
    QVERIFY(Json(item) == item.toJson());

    const MediaItem back = MediaItem::fromJson(item.toJson());
    QCOMPARE(back, item);
    // An absent list reads as an empty one and absent flags read as false; there is no separate
    // unset state to handle here.
    QVERIFY(back.advisories().isEmpty());
    QVERIFY(!back.isExplicit());
    QVERIFY(!back.isPodcastEpisode());
}

// Gives each optional field a value that has to be written, so a field forgotten by the writer or
// the reader shows up either in the text or in the comparison after it.
void TestMediaItem::everyFieldInRecordOrder() {
    // 1500900us is 1500.9 ms. The record holds whole milliseconds, so this value shows what
    // happens to the rest: 1500 is written and 900us are lost.
    const MediaSource source(QUrl(QStringLiteral("https://cdn.example/a.m3u8")), std::nullopt, 1500900us);
    const MediaSource trailer(std::nullopt, QUrl(QStringLiteral("https://cdn.example/t.mp4")), 90s);
    const MediaItem item(
        QStringLiteral("m1"), QStringLiteral("Film"), QStringLiteral("2019"), MediaKind::Movie, -42,
        {.source = source,
         .genre = QStringLiteral("Drama"),
         .year = 2019,
         .rating = 7.0,
         .artistId = QStringLiteral("a1"),
         .albumId = QStringLiteral("al1"),
         .description = QStringLiteral("Plot"),
         .advisories = {QStringLiteral("violence"), QStringLiteral("drug_use")},
         .trailerSource = trailer,
         .isExplicit = true,
         .artworkUrl = QStringLiteral("https://img.example/p.jpg"),
         .backdropUrl = QStringLiteral("https://img.example/b.jpg"),
         .contentRating = ContentRating({.isAdultOnly = true, .ageRating = 18, .ratingLabel = QStringLiteral("R")}),
         .artistName = QStringLiteral("Director"),
         .albumName = QStringLiteral("Collection"),
         .favoriteRefId = QStringLiteral("fav-m1"),
         .views = 1200,
         .releasedAt = QDateTime(QDate(2019, 5, 1), QTime(12, 30, 0, 5), QTimeZone::utc()),
         .isPodcastEpisode = true});

    const std::string text = json::dump(item.toJson());
    // Members without a value leave no key inside nested objects either: the source has no
    // videoUrl, the trailer no audioUrl, the rating no content_advisory. The rating 7.0 keeps its
    // decimal point, and 5 ms in the time become .005 before the Z.
    QCOMPARE(QByteArray::fromStdString(text),
             QByteArray(R"({"id":"m1","title":"Film","subtitle":"2019","kind":"movie","artSeed":-42,)"
                        R"("source":{"audioUrl":"https://cdn.example/a.m3u8","durationMs":1500},)"
                        R"("genre":"Drama","year":2019,"rating":7.0,"artistId":"a1","albumId":"al1",)"
                        R"("description":"Plot","advisories":["violence","drug_use"],)"
                        R"("trailerSource":{"videoUrl":"https://cdn.example/t.mp4","durationMs":90000},)"
                        R"("isExplicit":true,"artworkUrl":"https://img.example/p.jpg",)"
                        R"("backdropUrl":"https://img.example/b.jpg",)"
                        R"("contentRating":{"is_for_kids":false,"is_adult_only":true,"age_rating":18,"rating_label":"R"},)"
                        R"("artist_name":"Director","album_name":"Collection","favoriteRefId":"fav-m1",)"
                        R"("views":1200,"releasedAt":"2019-05-01T12:30:00.005Z","isPodcastEpisode":true})"));

    // Through text and back: equal except the sub-millisecond part of the source.
    const MediaItem back = MediaItem::fromJson(json::parse(text));
    // Only the duration can differ after the trip through text, so the expected item is the
    // original with its source rebuilt at 1500ms. Comparing with the original itself would fail.
    const MediaItem expected =
        item.copyWith({.source = MediaSource(source.audioUrl(), source.videoUrl(), 1500ms)});
    QCOMPARE(back, expected);
    // Equal items must have equal hashes, or a lookup in a QHash would miss an item that was read
    // back from its own text.
    QCOMPARE(qHash(back), qHash(expected));
}

// Rows for input that is accepted, though often changed or dropped on the way. Input that has to
// throw belongs in malformedRecordFails_data.
void TestMediaItem::fieldReading_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("key");
    // The key's value once the record is read and written again; empty: not written.
    QTest::addColumn<QByteArray>("written");

    // The rating is held as a real, so an integer 4 comes out as 4.0.
    QTest::newRow("integer rating is a real") << QByteArray(R"({"rating":4})") << "rating" << QByteArray("4.0");
    QTest::newRow("real views truncated") << QByteArray(R"({"views":12.7})") << "views" << QByteArray("12");
    // Together with the row above this tells truncation from rounding down: -12.7 becomes -12,
    // where a floor would give -13.
    QTest::newRow("negative views towards zero") << QByteArray(R"({"views":-12.7})") << "views" << QByteArray("-12");
    // Converting a real outside the 64-bit range to an integer is undefined in C++, so such counts
    // have to be held at the nearest limit before the conversion.
    QTest::newRow("huge views held") << QByteArray(R"({"views":1e300})") << "views"
                                     << QByteArray("9223372036854775807");
    QTest::newRow("huge negative views held") << QByteArray(R"({"views":-1e300})") << "views"
                                              << QByteArray("-9223372036854775808");
    // This is the largest unsigned 64-bit number, which the parser keeps as unsigned. A plain cast
    // to the signed type would turn it into -1 instead of the upper limit.
    QTest::newRow("unsigned views held") << QByteArray(R"({"views":18446744073709551615})") << "views"
                                         << QByteArray("9223372036854775807");
    // Zero is a value and differs from no year, so the writer has to test for presence and not for
    // a non-zero number. The empty genre below follows the same rule.
    QTest::newRow("zero year kept") << QByteArray(R"({"year":0})") << "year" << QByteArray("0");
    QTest::newRow("null genre") << QByteArray(R"({"genre":null})") << "genre" << QByteArray();
    QTest::newRow("empty genre kept") << QByteArray(R"({"genre":""})") << "genre" << QByteArray(R"("")");
    // The release date is lenient where other fields are strict: a number, an object or unreadable
    // text leaves the item without a date, while a number as genre makes the whole record fail.
    QTest::newRow("date as number") << QByteArray(R"({"releasedAt":12345})") << "releasedAt" << QByteArray();
    QTest::newRow("date as object") << QByteArray(R"({"releasedAt":{}})") << "releasedAt" << QByteArray();
    QTest::newRow("text not a date") << QByteArray(R"({"releasedAt":"not a date"})") << "releasedAt" << QByteArray();
    // The text has the right form, but February has no 30th day; the date is dropped and not moved
    // on to March.
    QTest::newRow("impossible date") << QByteArray(R"({"releasedAt":"2024-02-30T10:00:00Z"})") << "releasedAt"
                                     << QByteArray();
    // 12:30 at three and a half hours ahead of UTC is 09:00 UTC. Dates are written in UTC with
    // three digits of milliseconds, whatever form they came in.
    QTest::newRow("offset date to UTC") << QByteArray(R"({"releasedAt":"2024-05-01T12:30:00+03:30"})")
                                        << "releasedAt" << QByteArray(R"("2024-05-01T09:00:00.000Z")");
    // The fraction is cut and not rounded: .1239 gives .123, where rounding would give .124.
    QTest::newRow("long fraction to millis") << QByteArray(R"({"releasedAt":"2024-05-01T12:30:00.1239Z"})")
                                             << "releasedAt" << QByteArray(R"("2024-05-01T12:30:00.123Z")");
    // Null, empty and absent advisories are the same for an item, and none of them is written. The
    // content_advisory list of a rating differs: there an empty list is kept.
    QTest::newRow("null advisories") << QByteArray(R"({"advisories":null})") << "advisories" << QByteArray();
    QTest::newRow("empty advisories") << QByteArray(R"({"advisories":[]})") << "advisories" << QByteArray();
    // A false flag is written as no key at all, so null, false and absent all come out alike.
    QTest::newRow("null explicit") << QByteArray(R"({"isExplicit":null})") << "isExplicit" << QByteArray();
    QTest::newRow("false explicit") << QByteArray(R"({"isExplicit":false})") << "isExplicit" << QByteArray();
    QTest::newRow("false podcast episode") << QByteArray(R"({"isPodcastEpisode":false})") << "isPodcastEpisode"
                                           << QByteArray();
    QTest::newRow("unknown key ignored") << QByteArray(R"({"extra":[1,{"x":2}]})") << "extra" << QByteArray();
    // The escapes %2F and %20 have to come out as they went in. Decoding %2F to a slash would
    // change the path or the query, and a signed address has to be sent as it was signed.
    QTest::newRow("signed address kept")
        << QByteArray(R"({"source":{"videoUrl":"https://cdn.example/v/a%2Fb%20c.m3u8?X-Amz-Credential=K%2F2024&X-Amz-Signature=ab12","durationMs":1}})")
        << "source"
        << QByteArray(R"({"videoUrl":"https://cdn.example/v/a%2Fb%20c.m3u8?X-Amz-Credential=K%2F2024&X-Amz-Signature=ab12","durationMs":1})");
    // The raw space becomes %20, and the percent sign in front of zz, which starts no valid
    // escape, becomes %25.
    QTest::newRow("address normalised, not refused")
        << QByteArray(R"({"source":{"audioUrl":"https://x.example/a b%zz.mp3","durationMs":1}})") << "source"
        << QByteArray(R"({"audioUrl":"https://x.example/a%20b%25zz.mp3","durationMs":1})");
    // An empty address is present but empty and is written back, whereas a null one in the next
    // row counts as absent.
    QTest::newRow("empty address kept") << QByteArray(R"({"source":{"audioUrl":"","durationMs":1}})") << "source"
                                        << QByteArray(R"({"audioUrl":"","durationMs":1})");
    QTest::newRow("null addresses") << QByteArray(R"({"source":{"audioUrl":null,"videoUrl":null,"durationMs":5}})")
                                    << "source" << QByteArray(R"({"durationMs":5})");
    // The two flags of a rating are written even when false, unlike the item's own flags; the age,
    // the label and the advisory list leave no key when unset.
    QTest::newRow("empty rating") << QByteArray(R"({"contentRating":{}})") << "contentRating"
                                  << QByteArray(R"({"is_for_kids":false,"is_adult_only":false})");
    QTest::newRow("empty advisory list kept")
        << QByteArray(R"({"contentRating":{"is_for_kids":true,"content_advisory":[]}})") << "contentRating"
        << QByteArray(R"({"is_for_kids":true,"is_adult_only":false,"content_advisory":[]})");
    // A rating's advisory that is not a list is dropped without an error. The item's own
    // advisories are stricter: text in their place is a WrongType.
    QTest::newRow("advisory not a list")
        << QByteArray(R"({"contentRating":{"content_advisory":"violence"}})") << "contentRating"
        << QByteArray(R"({"is_for_kids":false,"is_adult_only":false})");
    // Elements that are not text are kept as their JSON text, so 2.5 becomes "2.5" and null
    // becomes "null". No element is dropped and the order stays.
    QTest::newRow("advisory elements as text")
        << QByteArray(R"({"contentRating":{"content_advisory":["fear",1,2.5,true,null]}})") << "contentRating"
        << QByteArray(R"({"is_for_kids":false,"is_adult_only":false,"content_advisory":["fear","1","2.5","true","null"]})");
}

void TestMediaItem::fieldReading() {
    QFETCH(QByteArray, patch);
    QFETCH(QString, key);
    QFETCH(QByteArray, written);

    const MediaItem item = MediaItem::fromJson(record(patch));
    // The rest of the record is read whatever happened to the field.
    QCOMPARE(item.id(), QStringLiteral("s1"));
    QCOMPARE(item.artSeed(), 7);

    const Json out = item.toJson();
    const auto it = out.find(key.toStdString());
    // An empty column means that the key must be absent. The row for an empty genre does not fall
    // in here, since its expected text is two quote characters and so not empty.
    if (written.isEmpty()) {
        QVERIFY2(it == out.end(), json::dump(out).c_str());
    } else {
        QVERIFY2(it != out.end(), json::dump(out).c_str());
        QCOMPARE(QByteArray::fromStdString(json::dump(*it)), written);
    }
    // Whatever reading changed must be stable from then on: the written form, read once more,
    // gives an equal item.
    QCOMPARE(MediaItem::fromJson(json::parse(json::dump(out))), item);
}

// Tells four failures apart: the key is absent (Missing), it holds null (Null), it holds another
// JSON type (WrongType), or the type is right but the value is not usable (BadValue).
void TestMediaItem::malformedRecordFails_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("drop");
    QTest::addColumn<JsonError::Kind>("kind");

    using K = JsonError::Kind;
    QTest::newRow("kind episode") << QByteArray(R"({"kind":"episode"})") << QString() << K::BadValue;
    // Kind names are matched with their case, so Song is as unknown as episode.
    QTest::newRow("kind in other case") << QByteArray(R"({"kind":"Song"})") << QString() << K::BadValue;
    QTest::newRow("kind missing") << QByteArray("{}") << "kind" << K::Missing;
    QTest::newRow("kind null") << QByteArray(R"({"kind":null})") << QString() << K::Null;
    QTest::newRow("kind number") << QByteArray(R"({"kind":0})") << QString() << K::WrongType;
    QTest::newRow("id missing") << QByteArray("{}") << "id" << K::Missing;
    QTest::newRow("title null") << QByteArray(R"({"title":null})") << QString() << K::Null;
    QTest::newRow("subtitle number") << QByteArray(R"({"subtitle":5})") << QString() << K::WrongType;
    QTest::newRow("artSeed missing") << QByteArray("{}") << "artSeed" << K::Missing;
    // Even a whole number written as a real is refused for artSeed, while views accepts 12.7 and
    // cuts it. The integer rule thus depends on the field.
    QTest::newRow("artSeed real") << QByteArray(R"({"artSeed":7.0})") << QString() << K::WrongType;
    QTest::newRow("artSeed text") << QByteArray(R"({"artSeed":"7"})") << QString() << K::WrongType;
    QTest::newRow("year real") << QByteArray(R"({"year":2020.5})") << QString() << K::WrongType;
    QTest::newRow("rating text") << QByteArray(R"({"rating":"4"})") << QString() << K::WrongType;
    QTest::newRow("views text") << QByteArray(R"({"views":"12"})") << QString() << K::WrongType;
    QTest::newRow("genre number") << QByteArray(R"({"genre":1})") << QString() << K::WrongType;
    QTest::newRow("artist_name number") << QByteArray(R"({"artist_name":5})") << QString() << K::WrongType;
    QTest::newRow("advisory element number") << QByteArray(R"({"advisories":["a",1]})") << QString() << K::WrongType;
    QTest::newRow("advisories text") << QByteArray(R"({"advisories":"a"})") << QString() << K::WrongType;
    QTest::newRow("explicit text") << QByteArray(R"({"isExplicit":"true"})") << QString() << K::WrongType;
    QTest::newRow("podcast episode number") << QByteArray(R"({"isPodcastEpisode":1})") << QString() << K::WrongType;
    QTest::newRow("source text") << QByteArray(R"({"source":"https://x.example/a"})") << QString() << K::WrongType;
    // The duration is the one member a source cannot do without; a source with neither address is
    // accepted.
    QTest::newRow("source without duration") << QByteArray(R"({"source":{"audioUrl":"https://x.example/a"}})")
                                             << QString() << K::Missing;
    QTest::newRow("source fractional millis") << QByteArray(R"({"source":{"durationMs":1500.9}})") << QString()
                                              << K::WrongType;
    // The number fits 64 bits as milliseconds, but durations are held finer than that. Turning it
    // into microseconds multiplies it by 1000 and would overflow, so it is refused first.
    QTest::newRow("source millis beyond range") << QByteArray(R"({"source":{"durationMs":9223372036854775807}})")
                                                << QString() << K::BadValue;
    QTest::newRow("source address number") << QByteArray(R"({"source":{"audioUrl":5,"durationMs":1}})") << QString()
                                           << K::WrongType;
    // The bracket of the IPv6 host is never closed. A stray percent sign can be repaired by
    // escaping it, a broken host or the non-numeric port below cannot.
    QTest::newRow("source bad address") << QByteArray(R"({"source":{"videoUrl":"http://[::1","durationMs":1}})")
                                        << QString() << K::BadValue;
    QTest::newRow("trailer bad port") << QByteArray(R"({"trailerSource":{"audioUrl":"http://h:port/","durationMs":1}})")
                                      << QString() << K::BadValue;
    QTest::newRow("rating not an object") << QByteArray(R"({"contentRating":[]})") << QString() << K::WrongType;
    QTest::newRow("age rating text") << QByteArray(R"({"contentRating":{"age_rating":"18"}})") << QString()
                                     << K::WrongType;
    QTest::newRow("for kids text") << QByteArray(R"({"contentRating":{"is_for_kids":"yes"}})") << QString()
                                   << K::WrongType;
    // A patch that is not an object replaces the whole record, so this row and the next test
    // fromJson on a list and on a null.
    QTest::newRow("record is a list") << QByteArray("[]") << QString() << K::WrongType;
    QTest::newRow("record is null") << QByteArray("null") << QString() << K::WrongType;
}

void TestMediaItem::malformedRecordFails() {
    QFETCH(QByteArray, patch);
    QFETCH(QString, drop);
    QFETCH(JsonError::Kind, kind);
    try {
        const MediaItem item = MediaItem::fromJson(record(patch, drop));
        // Reached only if nothing was thrown; the message shows what the record was read as.
        // Exceptions of other types are not caught here and so cannot pass for a refusal.
        QFAIL(("read as " + json::dump(item.toJson())).c_str());
    } catch (const JsonError &e) {
        QCOMPARE(e.kind(), kind);
    }
}

void TestMediaItem::kinds_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<MediaShape>("shape");
    QTest::newRow("song") << QByteArray("song") << MediaKind::Song << MediaShape::Square;
    QTest::newRow("album") << QByteArray("album") << MediaKind::Album << MediaShape::Square;
    QTest::newRow("movie") << QByteArray("movie") << MediaKind::Movie << MediaShape::Poster;
    QTest::newRow("series") << QByteArray("series") << MediaKind::Series << MediaShape::Poster;
    QTest::newRow("podcast") << QByteArray("podcast") << MediaKind::Podcast << MediaShape::Square;
    QTest::newRow("artist") << QByteArray("artist") << MediaKind::Artist << MediaShape::Circle;
}

void TestMediaItem::kinds() {
    QFETCH(QByteArray, name);
    QFETCH(MediaKind, kind);
    QFETCH(MediaShape, shape);
    // Only the kind differs from the minimal record; the row's name is pasted between the quotes
    // and must need no JSON escaping.
    const MediaItem item = MediaItem::fromJson(record(R"({"kind":")" + name + R"("})"));
    QCOMPARE(item.kind(), kind);
    QCOMPARE(item.shape(), shape);
    // The local variable hides the free function of the same name, hence the qualifier. The
    // function and the item's method have to agree.
    QCOMPARE(vel::shape(kind), shape);
    QCOMPARE(QByteArray::fromStdString(item.toJson()["kind"].get<std::string>()), name);
}

// Pairs of patches over the same minimal record, so each pair differs only in what its row shows.
void TestMediaItem::equality_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("advisories in another order") << QByteArray(R"({"advisories":["a","b"]})")
                                                 << QByteArray(R"({"advisories":["b","a"]})") << false;
    QTest::newRow("integer and real rating") << QByteArray(R"({"rating":4})") << QByteArray(R"({"rating":4.0})")
                                             << true;
    // 12:30 at +03:30 and 09:00Z are the same moment, so dates compare by instant and not by their
    // text.
    QTest::newRow("same instant, other offset") << QByteArray(R"({"releasedAt":"2024-05-01T12:30:00+03:30"})")
                                                << QByteArray(R"({"releasedAt":"2024-05-01T09:00:00Z"})") << true;
    QTest::newRow("other instant") << QByteArray(R"({"releasedAt":"2024-05-01T09:00:00.001Z"})")
                                   << QByteArray(R"({"releasedAt":"2024-05-01T09:00:00Z"})") << false;
    QTest::newRow("empty and absent genre") << QByteArray(R"({"genre":""})") << QByteArray("{}") << false;
    QTest::newRow("null and absent genre") << QByteArray(R"({"genre":null})") << QByteArray("{}") << true;
    QTest::newRow("empty and absent advisory") << QByteArray(R"({"contentRating":{"content_advisory":[]}})")
                                               << QByteArray(R"({"contentRating":{}})") << false;
    // A rating object with nothing in it is still a rating, so it differs from an item that has
    // none.
    QTest::newRow("no rating and default rating") << QByteArray(R"({"contentRating":{}})") << QByteArray("{}")
                                                  << false;
    // The same address in the other member. The hash has to take in which member holds it, or
    // these two items would collide; the next row asks the same of source and trailer.
    QTest::newRow("audio and video address") << QByteArray(R"({"source":{"audioUrl":"https://x.example/a","durationMs":1}})")
                                             << QByteArray(R"({"source":{"videoUrl":"https://x.example/a","durationMs":1}})")
                                             << false;
    QTest::newRow("source and trailer") << QByteArray(R"({"source":{"durationMs":1}})")
                                        << QByteArray(R"({"trailerSource":{"durationMs":1}})") << false;
}

void TestMediaItem::equality() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    const MediaItem x = MediaItem::fromJson(record(a));
    const MediaItem y = MediaItem::fromJson(record(b));
    QCOMPARE(x == y, equal);
    // Both sides need the same seed. Unequal items may share a hash in general; asking for
    // different ones here shows that each of these differences enters the hash.
    if (equal) QCOMPARE(qHash(x, 11), qHash(y, 11));
    else QVERIFY(qHash(x, 11) != qHash(y, 11));
}

void TestMediaItem::withoutSourceKeepsTrailer() {
    const MediaItem item = MediaItem::fromJson(record(
        R"({"source":{"audioUrl":"https://x.example/a?sig=1","durationMs":1},"genre":"g","trailerSource":{"durationMs":2}})"));
    const Json out = item.toJsonWithoutSource();
    // The trailer has the same type as the source but stays, and the remaining keys keep their
    // order.
    QCOMPARE(keysOf(out), (QStringList{"id", "title", "subtitle", "kind", "artSeed", "genre", "trailerSource"}));
    QVERIFY(item.toJson().contains("source"));
}

void TestMediaItem::durationPrecision() {
    QCOMPARE(MediaSource::fromJson(parse(R"({"durationMs":1500})")).duration(), 1500ms);
    const Json whole = MediaSource(std::nullopt, std::nullopt, 1500900us).toJson();
    // Asked before the value is read, because get would also convert a real to an integer. A real
    // would not be readable later, as fromJson refuses a fractional durationMs.
    QVERIFY(whole["durationMs"].is_number_integer());
    QCOMPARE(whole["durationMs"].get<std::int64_t>(), 1500);
    // Durations are cut towards zero on both sides of it: -1500.9 ms gives -1500, where rounding
    // down would give -1501.
    QCOMPARE(MediaSource(std::nullopt, std::nullopt, -1500900us).toJson()["durationMs"].get<std::int64_t>(), -1500);
}

void TestMediaItem::copyWithReplacesOnlyGivenFields() {
    const MediaItem item = MediaItem::fromJson(
        record(R"({"artworkUrl":"https://img.example/a","backdropUrl":"https://img.example/b","views":3})"));
    const MediaSource fresh(QUrl(QStringLiteral("https://cdn.example/new")), std::nullopt, 3s);

    const MediaItem withSource = item.copyWith({.source = fresh});
    QCOMPARE(withSource.source(), std::optional(fresh));
    QCOMPARE(withSource.artworkUrl(), item.artworkUrl());
    QCOMPARE(withSource.backdropUrl(), item.backdropUrl());
    // item.source() is empty here, and an empty member means leave as is. copyWith can therefore
    // replace a field but not clear it.
    QCOMPARE(withSource.copyWith({.source = item.source()}).source(), std::optional(fresh));

    const MediaItem withArt = item.copyWith({.backdropUrl = QStringLiteral("https://img.example/c")});
    QCOMPARE(withArt.backdropUrl(), std::optional(QStringLiteral("https://img.example/c")));
    // Putting the old backdrop back gives an item equal to the first one, which shows that the
    // earlier copy changed nothing else.
    QCOMPARE(withArt.copyWith({.backdropUrl = item.backdropUrl()}), item);
    QCOMPARE(item.copyWith({}), item);
}

void TestMediaItem::addressesReadBackEqual_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("stored"); // as toJson writes it
    // For addresses that have to be stored exactly as they were received.
    const auto same = [](const char *name, const char *address) { QTest::newRow(name) << address << address; };
    // The first # starts the fragment and later ones belong to it, so they stay unescaped.
    same("fragment holding #", "https://h.example/p#a#b");
    same("fragment of only #", "https://h.example/p##");
    same("query, fragment holding #", "https://h.example/p?q=a#b#c");
    same("encoded # in fragment", "https://h.example/p#a%23b");
    // Decoding here would change the meaning: %23 as # would start a fragment, and %26 as & would
    // split the query.
    same("encoded # in query", "https://h.example/p?q=%23x&r=%26");
    same("encoded path and fragment", "https://h.example/a%20b/c%2Fd#f%25g");
    QTest::newRow("raw space, stray %, # in fragment")
        << "https://h.example/a b%zz#x#y" << "https://h.example/a%20b%25zz#x#y";
}

void TestMediaItem::addressesReadBackEqual() {
    QFETCH(QString, received);
    QFETCH(QString, stored);
    Json in = Json::object();
    in["videoUrl"] = received.toStdString();
    in["durationMs"] = 1;
    const MediaSource read = MediaSource::fromJson(in);
    const Json out = read.toJson();
    const MediaSource back = MediaSource::fromJson(json::parse(json::dump(out)));
    // The addresses are compared before the sources, so that a failure prints the two addresses.
    // Both exist, since videoUrl was set in the input above.
    QCOMPARE(*back.videoUrl(), *read.videoUrl());
    QVERIFY(back == read);
    QCOMPARE(QString::fromStdString(out["videoUrl"].get<std::string>()), stored);
}

void TestMediaItem::builtAddressesReadBackEqual() {
    // Addresses made here rather than read: a downloaded file, and a fragment
    // set from decoded text.
    QUrl fragment(QStringLiteral("https://h.example/p"));
    // In decoded mode the text is taken literally, so %c is a percent sign followed by a letter
    // and not the start of an escape.
    fragment.setFragment(QStringLiteral("a#b%c d"), QUrl::DecodedMode);
    // The file name holds #, a space, % and ?. Unescaped in the written address, # or ? would cut
    // the path short, and reading it back would give another file.
    for (const QUrl &url : {QUrl::fromLocalFile(QStringLiteral("/music/#1 hit 100%?.mp3")), fragment}) {
        const MediaSource made(url, std::nullopt, 1s);
        const MediaSource back = MediaSource::fromJson(json::parse(json::dump(made.toJson())));
        QCOMPARE(*back.audioUrl(), url);
        QVERIFY(back == made);
    }
}

VEL_TEST_MAIN_CORE(TestMediaItem)
#include "tst_media_item.moc"
