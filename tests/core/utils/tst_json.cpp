#include "core/utils/json.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

#include <algorithm>

#include <time.h>
#include <utility>

using namespace vel;

class TestJson : public QObject {
    Q_OBJECT
private slots:
    void integerAndRealRules();
    void missingNullWrongTypeAreTold();
    void lenientSwallowsWrongType();
    void parseRejectsMalformedWithoutEchoingBody();
    void nestingIsLimited_data();
    void nestingIsLimited();
    void numbersOutOfRangeAreMalformed();
    void valuesAreBoundedBySize_data();
    void valuesAreBoundedBySize();
    void dumpKeepsOrderAndSurvivesBadUtf8();
    void repeatedKeysKeepFirstPlaceAndLastValue();
    void parseTimeFollowsLength_data();
    void parseTimeFollowsLength();
    void dateTimes_data();
    void dateTimes();
    void formatDateTimeWritesMillisAndZ();
};

void TestJson::integerAndRealRules() {
    const Json doc = json::parse(std::string_view(R"({"i":12,"r":12.0,"big":9007199254740993,"neg":-3,"u":18446744073709551615})"));
    QCOMPARE(json::required<std::int64_t>(doc, "i"), 12);
    // 12.0 in an integer field is a type error, not a silent truncation.
    QVERIFY_THROWS_EXCEPTION(JsonError, json::required<std::int64_t>(doc, "r"));
    // A real field takes an integer.
    QCOMPARE(json::required<double>(doc, "i"), 12.0);
    QCOMPARE(json::required<std::int64_t>(doc, "big"), Q_INT64_C(9007199254740993));
    QCOMPARE(json::required<int>(doc, "neg"), -3);
    // Out of range for the target type is a type error too.
    QVERIFY_THROWS_EXCEPTION(JsonError, json::required<std::int64_t>(doc, "u"));
    QVERIFY_THROWS_EXCEPTION(JsonError, json::required<int>(doc, "big"));
}

void TestJson::missingNullWrongTypeAreTold() {
    const Json doc = json::parse(std::string_view(R"({"n":null,"s":"x","list":["a",1]})"));
    auto kindOf = [](auto &&fn) {
        try {
            fn();
        } catch (const JsonError &e) {
            return e.kind();
        }
        return JsonError::Kind::BadValue;
    };
    QCOMPARE(kindOf([&] { json::required<QString>(doc, "absent"); }), JsonError::Kind::Missing);
    QCOMPARE(kindOf([&] { json::required<QString>(doc, "n"); }), JsonError::Kind::Null);
    QCOMPARE(kindOf([&] { json::required<bool>(doc, "s"); }), JsonError::Kind::WrongType);
    QCOMPARE(kindOf([&] { json::required<QStringList>(doc, "list"); }), JsonError::Kind::WrongType);
    QCOMPARE(kindOf([&] { json::requiredObject(doc, "s"); }), JsonError::Kind::WrongType);
    QCOMPARE(kindOf([&] { json::requiredArray(doc, "absent"); }), JsonError::Kind::Missing);

    QVERIFY(!json::optional<QString>(doc, "absent"));
    QVERIFY(!json::optional<QString>(doc, "n"));
    QCOMPARE(*json::optional<QString>(doc, "s"), QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(JsonError, json::optional<double>(doc, "s"));
    // A record that is not an object is refused as such.
    QVERIFY_THROWS_EXCEPTION(JsonError, json::required<QString>(Json::array(), "s"));
}

void TestJson::lenientSwallowsWrongType() {
    const Json doc = json::parse(std::string_view(R"({"s":"x","d":"2024-13-01"})"));
    QVERIFY(!json::lenient<double>(doc, "s"));
    QCOMPARE(*json::lenient<QString>(doc, "s"), QStringLiteral("x"));
    QVERIFY(!json::lenient<QDateTime>(doc, "d"));
    QVERIFY(!json::lenient<QString>(Json("not an object"), "s"));
}

void TestJson::parseRejectsMalformedWithoutEchoingBody() {
    try {
        json::parse(std::string_view(R"({"token":"secret-abc", )"));
        QFAIL("no error");
    } catch (const JsonError &e) {
        QCOMPARE(e.kind(), JsonError::Kind::Malformed);
        QVERIFY(!QString::fromUtf8(e.what()).contains(QStringLiteral("secret")));
    }
    QVERIFY(!json::tryParse("[1,"));
    QVERIFY(!json::tryParse(""));
    QCOMPARE(json::tryParse("[1]")->size(), size_t(1));
}

void TestJson::nestingIsLimited_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    // {"a":{"a":...{}...}}
    auto objects = [](int depth) { return QByteArray("{\"a\":").repeated(depth - 1) + "{}" + QByteArray(depth - 1, '}'); };
    QTest::newRow("arrays at the limit") << arrays(json::kMaxDepth) << true;
    QTest::newRow("arrays one deeper") << arrays(json::kMaxDepth + 1) << false;
    QTest::newRow("objects at the limit") << objects(json::kMaxDepth) << true;
    QTest::newRow("objects one deeper") << objects(json::kMaxDepth + 1) << false;
    // Deep enough to overflow the stack of anything that recurses over the document.
    QTest::newRow("100000 arrays") << arrays(100000) << false;
    QTest::newRow("100000 unclosed") << QByteArray(100000, '[') << false;
}

void TestJson::nestingIsLimited() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QCOMPARE(json::tryParse(std::string_view(text.constData(), size_t(text.size()))).has_value(), accepted);
    try {
        const Json doc = json::parse(text);
        QVERIFY(accepted);
        // What was let in can be written and copied without trouble.
        QCOMPARE(json::dumpBytes(Json(doc)), text);
    } catch (const JsonError &e) {
        QVERIFY2(!accepted, e.what());
        QCOMPARE(e.kind(), JsonError::Kind::Malformed);
    }
}

namespace {

// "[" + `count` copies of `element` separated by commas + "]".
QByteArray listOf(const QByteArray &element, int count) {
    QByteArray out = "[";
    out.reserve(count * (element.size() + 1) + 2);
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        out += element;
    }
    return out + ']';
}

// The most "1"s a list may hold: one value for the list, one per element.
int densestAccepted() {
    int n = 1;
    while (std::size_t(n + 2) <= json::valueBudgetFor(std::size_t(2 * (n + 1) + 1))) ++n;
    return n;
}

} // namespace

void TestJson::valuesAreBoundedBySize_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    const QByteArray record = R"({"id":"m12345","title":"Midnight Circuit","kind":"movie",)"
                              R"("artwork_url":"https://cdn.example/a/m12345.jpg","duration_ms":5400000,)"
                              R"("year":2021,"genres":["drama","sci-fi"],"rating":7.8})";
    constexpr int kMiB = 1 << 20;
    QTest::newRow("a MiB of catalog records") << listOf(record, kMiB / (record.size() + 1)) << true;
    // One value per three bytes, each dozens of bytes once built.
    QTest::newRow("a MiB of empty objects") << listOf("{}", kMiB / 3) << false;
    QTest::newRow("a MiB of empty lists") << listOf("[]", kMiB / 3) << false;
    QTest::newRow("a MiB of empty texts") << listOf("\"\"", kMiB / 3) << false;
    QTest::newRow("a MiB of digits") << listOf("1", kMiB / 2) << false;
    QTest::newRow("a short dense list") << listOf("1", 1000) << true;
    QTest::newRow("at the budget") << listOf("1", densestAccepted()) << true;
    QTest::newRow("one over the budget") << listOf("1", densestAccepted() + 1) << false;
}

void TestJson::valuesAreBoundedBySize() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QCOMPARE(json::tryParse(std::string_view(text.constData(), size_t(text.size()))).has_value(), accepted);
    try {
        (void)json::parse(text);
        QVERIFY(accepted);
    } catch (const JsonError &e) {
        QVERIFY2(!accepted, e.what());
        QCOMPARE(e.kind(), JsonError::Kind::Malformed);
        // Says what was wrong, not where a parser gave up.
        QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("values")), e.what());
    }
}

void TestJson::numbersOutOfRangeAreMalformed() {
    // The library reports these as out_of_range, which callers that catch
    // JsonError would let through.
    for (const char *text : {"1e400", "[-1e400]", R"({"a":1E+999})"}) {
        try {
            json::parse(std::string_view(text));
            QFAIL(text);
        } catch (const JsonError &e) {
            QCOMPARE(e.kind(), JsonError::Kind::Malformed);
        }
        QVERIFY(!json::tryParse(text));
    }
    QCOMPARE(json::parse(std::string_view("1e300")).get<double>(), 1e300);
}

void TestJson::dumpKeepsOrderAndSurvivesBadUtf8() {
    Json o = Json::object();
    o["z"] = 1;
    o["a"] = 1.5;
    o["m"] = 2.0;
    QCOMPARE(QString::fromStdString(json::dump(o)), QStringLiteral(R"({"z":1,"a":1.5,"m":2.0})"));
    Json bad = std::string("ok\xff\xfe");
    const std::string out = json::dump(bad); // must not throw
    QVERIFY(out.size() > 4);
    QVERIFY(json::tryParse(out).has_value());
}

void TestJson::repeatedKeysKeepFirstPlaceAndLastValue() {
    QByteArray many = "{";
    for (int i = 0; i < 40; ++i) many += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    many += "\"k5\":[2.0],\"k39\":{\"x\":1}}";
    QByteArray expected = "{";
    for (int i = 0; i < 40; ++i) {
        if (i > 0) expected += ',';
        expected += "\"k" + QByteArray::number(i) + "\":";
        expected += i == 5 ? QByteArray("[2.0]") : i == 39 ? QByteArray("{\"x\":1}") : QByteArray::number(i);
    }
    expected += '}';
    for (const auto &[text, dumped] : {std::pair<QByteArray, QByteArray>{R"({"b":1,"a":2.0,"b":{"c":3}})", R"({"b":{"c":3},"a":2.0})"},
                                       std::pair<QByteArray, QByteArray>{many, expected}})
        QCOMPARE(json::dumpBytes(json::parse(text)), dumped);
}

namespace {

// This thread's processor time, in milliseconds: a busy machine slows a
// parse down but does not add to it.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Least time of three parses, in milliseconds; stops early once one is
// under `enough`.
double bestParseMs(const QByteArray &text, double enough = 0) {
    double best = 1e300;
    for (int i = 0; i < 3 && best > enough; ++i) {
        const double start = threadMs();
        (void)json::parse(text);
        best = std::min(best, threadMs() - start);
    }
    return best;
}

} // namespace

void TestJson::parseTimeFollowsLength_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("plain");
    constexpr int kKeys = 100000;
    QByteArray keys = "{", list = "[";
    for (int i = 0; i < kKeys; ++i) {
        const QByteArray name = "\"k" + QByteArray::number(i) + '"';
        keys += (i ? "," : "") + name + ":1";
        list += (i ? "," : "") + name + ",1";
    }
    QTest::newRow("100000 distinct keys") << keys + '}' << list + ']';
    // A large first member under levels that each grow longer after it.
    QByteArray big = "{\"big\":[";
    for (int i = 0; i < kKeys; ++i) big += (i ? ",\"" : "\"") + QByteArray::number(i) + '"';
    big += "]}";
    QByteArray tail;
    for (int b = 0; b < 31; ++b) tail += ",\"b" + QByteArray::number(b) + "\":0";
    QByteArray nested = QByteArray("{\"a\":").repeated(200) + big + (tail + '}').repeated(200);
    QByteArray flat = "[";
    for (int i = 0; flat.size() < nested.size(); ++i) flat += (i ? ",\"" : "\"") + QByteArray::number(i) + '"';
    QTest::newRow("large member under 200 growing levels") << nested << flat + ']';
}

// Parsing takes time in proportion to the text, whatever its shape: measured
// against a flat list of about as many bytes, parsed alongside. A parse that
// grows faster than the text is hundreds of times slower at this size.
void TestJson::parseTimeFollowsLength() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, plain);
    constexpr double kMostTimes = 12;
    const double base = bestParseMs(plain);
    const double shaped = bestParseMs(text, base * kMostTimes);
    QVERIFY2(shaped <= base * kMostTimes,
             qPrintable(QStringLiteral("%1 bytes parsed in %2 ms; a flat list of %3 bytes in %4 ms")
                            .arg(text.size()).arg(shaped).arg(plain.size()).arg(base)));
}

void TestJson::dateTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("utcMillis"); // -1: local time, not checked
    QTest::newRow("Z") << "2024-05-01T12:30:00Z" << true << Q_INT64_C(1714566600000);
    QTest::newRow("Z millis") << "2024-05-01T12:30:00.123Z" << true << Q_INT64_C(1714566600123);
    QTest::newRow("micros") << "2024-05-01T12:30:00.123456Z" << true << Q_INT64_C(1714566600123);
    QTest::newRow("offset") << "2024-05-01T16:00:00+03:30" << true << Q_INT64_C(1714566600000);
    QTest::newRow("offset compact") << "2024-05-01T08:30:00-0400" << true << Q_INT64_C(1714566600000);
    QTest::newRow("no seconds") << "2024-05-01T12:30Z" << true << Q_INT64_C(1714566600000);
    QTest::newRow("local") << "2024-05-01T12:30:00" << true << Q_INT64_C(-1);
    QTest::newRow("date only") << "2024-05-01" << true << Q_INT64_C(-1);
    QTest::newRow("month 13") << "2024-13-01T00:00:00Z" << false << Q_INT64_C(0);
    QTest::newRow("feb 30") << "2024-02-30" << false << Q_INT64_C(0);
    QTest::newRow("hour 25") << "2024-05-01T25:00:00Z" << false << Q_INT64_C(0);
    QTest::newRow("trailing") << "2024-05-01T12:30:00Zx" << false << Q_INT64_C(0);
    QTest::newRow("words") << "yesterday" << false << Q_INT64_C(0);
    QTest::newRow("empty") << "" << false << Q_INT64_C(0);
    QTest::newRow("empty fraction") << "2024-05-01T12:30:00.Z" << false << Q_INT64_C(0);
}

void TestJson::dateTimes() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, utcMillis);
    const auto parsed = json::parseDateTime(text.toStdString());
    QCOMPARE(parsed.has_value(), valid);
    if (valid && utcMillis >= 0) QCOMPARE(parsed->toMSecsSinceEpoch(), utcMillis);
}

void TestJson::formatDateTimeWritesMillisAndZ() {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1714566600007), QTimeZone::utc());
    QCOMPARE(QString::fromStdString(json::formatDateTime(t)), QStringLiteral("2024-05-01T12:30:00.007Z"));
    // Round trip through an offset keeps the instant.
    const auto back = json::parseDateTime(json::formatDateTime(t.toOffsetFromUtc(12600)));
    QCOMPARE(back->toMSecsSinceEpoch(), t.toMSecsSinceEpoch());
}

VEL_TEST_MAIN_CORE(TestJson)
#include "tst_json.moc"
