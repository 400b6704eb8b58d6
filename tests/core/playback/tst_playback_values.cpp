// Error values, their classification and redaction, and the LRC parser.
#include "core/playback/lyrics.h"
#include "core/playback/playback_error.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using Lines = QList<QPair<qint64, QString>>;


// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name without that
// suffix once for each row, reading the cells with QFETCH. A new case is therefore just a new row.
class TstPlaybackValues : public QObject {
    Q_OBJECT

private slots:
    void classify_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PlaybackErrorCode>("code");
        // The message doubles as the row name, so a failure report shows the text that was
        // misread.
        const auto row = [](const char *text, PlaybackErrorCode code) { QTest::newRow(text) << QString::fromUtf8(text) << code; };
        row("HTTP error 403 Forbidden", PlaybackErrorCode::http4xx);
        row("Failed to open: error 503", PlaybackErrorCode::http5xx);
        row("loading failed: http: HTTP error 404 File not found; Failed to open http://h/x", PlaybackErrorCode::http4xx);
        // Four digits are not a status: 4040 must not be taken for 404 with a digit after it.
        row("error 4040 frames", PlaybackErrorCode::unknown);
        row("Network timeout", PlaybackErrorCode::timeout);
        row("operation timed out", PlaybackErrorCode::timeout);
        row("tcp: connection reset", PlaybackErrorCode::network);
        row("could not resolve host", PlaybackErrorCode::network);
        row("No demuxer found", PlaybackErrorCode::unsupportedContainer);
        row("unrecognized file format", PlaybackErrorCode::unsupportedContainer);
        row("Decoder init failed", PlaybackErrorCode::decode);
        row("missing codec parameters", PlaybackErrorCode::decode);
        row("something else entirely", PlaybackErrorCode::unknown);
    }
    void classify() {
        QFETCH(QString, text);
        QFETCH(PlaybackErrorCode, code);
        QCOMPARE(classifyNativePlaybackError(text), code);
    }

    void errorValue() {
        const PlaybackError a(QStringLiteral("HTTP error 404"), PlaybackErrorCode::http4xx);
        // Only b names its kind. Equality with a shows that http4xx gets the kind transient when
        // none is passed.
        const PlaybackError b(QStringLiteral("HTTP error 404"), PlaybackErrorCode::http4xx, PlaybackErrorKind::transient);
        QCOMPARE(a, b);
        // Equal values must hash alike, or hash containers would fail to find them.
        QCOMPARE(qHash(a), qHash(b));
        // Code and kind each count in the comparison, even when the message is the same.
        QVERIFY(a != PlaybackError(a.message(), PlaybackErrorCode::http5xx));
        QVERIFY(a != PlaybackError(a.message(), a.code(), PlaybackErrorKind::unsupportedContainer));
        QCOMPARE(a.toString(), QStringLiteral("PlaybackError(transient/http4xx: HTTP error 404)"));
        QCOMPARE(PlaybackFailure(a).what(), std::string("PlaybackError(transient/http4xx: HTTP error 404)"));
    }

    void redaction_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("knownQuery");
        QTest::addColumn<QString>("expected");
        // The full stop touches the query, so it is cut along with it.
        QTest::newRow("signed") << QStringLiteral("Failed to open https://cdn.example/a.m3u8?X-Amz-Signature=abc&X-Amz-Date=1.")
                                << QString() << QStringLiteral("Failed to open https://cdn.example/a.m3u8");
        // A fragment is cut like a query, and each URL ends at the next space, so the words
        // between them survive.
        QTest::newRow("two urls") << QStringLiteral("x http://a/b?t=1 and https://c/d#k=2 end") << QString()
                                  << QStringLiteral("x http://a/b and https://c/d end");
        // A relative name has no scheme to find it by. The known query is removed as plain text
        // instead, which leaves the question mark behind.
        QTest::newRow("bare query") << QStringLiteral("segment seg.ts?token=zzz failed") << QStringLiteral("token=zzz")
                                    << QStringLiteral("segment seg.ts? failed");
        QTest::newRow("nothing") << QStringLiteral("loading failed") << QString() << QStringLiteral("loading failed");
    }
    void redaction() {
        QFETCH(QString, text);
        QFETCH(QString, knownQuery);
        QFETCH(QString, expected);
        QCOMPARE(redactUrlQueries(text, knownQuery), expected);
    }

    void parseLrc_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Lines>("expected");
        // A positive offset makes lines earlier, wherever its tag stands: 12340 - 500 = 11840,
        // 65000 - 500 = 64500, and 200 - 500 is held at 0. Two tags before one text give two
        // lines. [1:2] has one-digit seconds and is dropped.
        QTest::newRow("tags, crlf, offset") << QStringLiteral("[00:12.34][01:05]Refrain\r\n[1:2]x\n[offset:+500]\n[00:00.20]a")
                                            << Lines{{0, "a"}, {11840, "Refrain"}, {64500, "Refrain"}};
        // The digits are a decimal fraction, not a count: .5 is 500 ms, .05 is 50 ms and .123 is
        // 123 ms.
        QTest::newRow("fractions") << QStringLiteral("[1:02.5]a\n[01:02.05]b\n[001:02.123]c")
                                   << Lines{{62050, "b"}, {62123, "c"}, {62500, "a"}};
        // An offset tag may be indented, padded and in capitals. The negative value delays the
        // line: 1000 + 250 = 1250.
        QTest::newRow("negative offset, any case") << QStringLiteral("[00:01.00]a\n  [OFFSET: -250 ]")
                                                   << Lines{{1250, "a"}};
        // Offsets do not add up: 1000 - 300 = 700, not 600.
        QTest::newRow("last offset wins") << QStringLiteral("[offset:100]\n[00:01.00]a\n[offset:300]")
                                          << Lines{{700, "a"}};
        // Unlike an offset tag, a time tag must start the line, so the indented one yields
        // nothing.
        QTest::newRow("metadata and plain text") << QStringLiteral("[ar:Someone]\n[ti:Something]\nhello\n [00:01.00]indented")
                                                 << Lines{};
        // A time without text is kept as an empty line.
        QTest::newRow("empty lyric and trimming") << QStringLiteral("[00:10.00]\n[00:11.00]  padded  \t")
                                                  << Lines{{10000, ""}, {11000, "padded"}};
        // Refused in turn: four minute digits, four fraction digits, one second digit, and a dot
        // with no digits after it.
        QTest::newRow("malformed tags") << QStringLiteral("[0000:01.00]a\n[00:01.1234]b\n[00:1.00]c\n[00:01.]d")
                                        << Lines{};
        QTest::newRow("seconds above 59") << QStringLiteral("[00:75]x") << Lines{{75000, "x"}};
        QTest::newRow("sorted") << QStringLiteral("[00:03.00]c\n[00:01.00]a\n[00:02.00]b")
                                << Lines{{1000, "a"}, {2000, "b"}, {3000, "c"}};
        // Offsets whose microseconds do not fit 64 bits are held to a day.
        QTest::newRow("huge offset") << QStringLiteral("[offset:9223372036854776]\n[999:59.99]a\n[00:01.00]b")
                                     << Lines{{0, "a"}, {0, "b"}};
        // The shift is held to 86400000 ms, so 1000 becomes 86401000.
        QTest::newRow("huge negative offset") << QStringLiteral("[offset:-9223372036854776]\n[00:01.00]a")
                                              << Lines{{86401000, "a"}};
        // This number does not even parse as 64 bits, yet it is held to a day as well and not
        // ignored.
        QTest::newRow("offset beyond 64 bits") << QStringLiteral("[offset:-99999999999999999999]\n[00:01.00]a")
                                               << Lines{{86401000, "a"}};
    }
    void parseLrc() {
        QFETCH(QString, text);
        QFETCH(Lines, expected);
        Lines actual;
        // Inside the class the bare name parseLrc would find this slot, so the parser needs its
        // namespace.
        for (const LyricLine &line : vel::parseLrc(text)) actual.append({line.timeMs(), line.text});
        // Order counts too. In the "huge offset" row both lines land on 0 and must stay in file
        // order, a before b.
        QCOMPARE(actual, expected);
    }

    void crlfParsesLikeLf() {
        const QString lf = QStringLiteral("[ti:x]\n[00:01.00]a\n[00:02.00]b\n");
        QString crlf = lf;
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QCOMPARE(vel::parseLrc(crlf), vel::parseLrc(lf));
        // Without the count, two empty results would also compare equal. The ti tag adds no line.
        QCOMPARE(vel::parseLrc(lf).size(), 2);
    }
};

VEL_TEST_MAIN_CORE(TstPlaybackValues)
#include "tst_playback_values.moc"
