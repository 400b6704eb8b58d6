// The scrubber on long and hostile lines, and the console lines it feeds.
// Its table of notations is in tests/core/crash/tst_crash_reports.cpp.

#include "core/utils/logging.h"
#include "core/utils/secret_scrub.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

#include <algorithm>

#include <time.h>

using namespace vel;

class TestSecretScrub : public QObject {
    Q_OBJECT
private slots:
    void longLinesAreScrubbedWhole_data();
    void longLinesAreScrubbedWhole();
    void scrubTimeFollowsLength_data();
    void scrubTimeFollowsLength();
    void consoleLinesAreShortened();
};

void TestSecretScrub::longLinesAreScrubbedWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scrubbed");
    constexpr int kRun = 60000;
    const QString tail = QStringLiteral(" token=SECRET {\"password\":\"SECRET\"}");
    const QString scrubbedTail = QStringLiteral(" token=[redacted] {\"password\":\"[redacted]\"}");
    const QString letters(kRun, QLatin1Char('a'));
    const QString blob = QStringLiteral("aB3_-").repeated(kRun / 5);
    const QString path = QStringLiteral("https://cdn.example") + QStringLiteral("/a-b.c").repeated(kRun / 6);
    QTest::newRow("after a run of letters") << letters + tail << letters + scrubbedTail;
    QTest::newRow("after a base64url blob") << blob + tail << blob + scrubbedTail;
    QTest::newRow("after a URL path") << path + tail << path + scrubbedTail;
    QTest::newRow("after a long member name") << "{\"" + letters + "\":1," + tail.mid(1)
                                              << "{\"" + letters + "\":1," + scrubbedTail.mid(1);
    QTest::newRow("after backslashes") << QString(kRun, QLatin1Char('\\')) + tail
                                       << QString(kRun, QLatin1Char('\\')) + scrubbedTail;
    QTest::newRow("a long value") << "x token=" + blob + "&refresh_token=" + letters + tail
                                  << "x token=[redacted]&refresh_token=[redacted]" + scrubbedTail;
    QTest::newRow("a long quoted value") << "{\"access_token\":\"" + blob + "\"," + tail.mid(1)
                                         << "{\"access_token\":\"[redacted]\"," + scrubbedTail.mid(1);
    QTest::newRow("a long Basic credential") << "sent basic " + QStringLiteral("aB3+").repeated(kRun / 4) + tail
                                             << "sent basic [redacted]" + scrubbedTail;
}

void TestSecretScrub::longLinesAreScrubbedWhole() {
    QFETCH(QString, text);
    QFETCH(QString, scrubbed);
    const QString out = scrubClientErrorText(text);
    QVERIFY2(!out.contains(QLatin1String("SECRET")), qPrintable(out.right(200)));
    QCOMPARE(out, scrubbed);
    QCOMPARE(scrubClientErrorText(out), out);
}

void TestSecretScrub::scrubTimeFollowsLength_data() {
    QTest::addColumn<QString>("text");
    constexpr int kLength = 100000;
    const auto filled = [](const QString &unit) { return unit.repeated(kLength / unit.size()); };
    QTest::newRow("dotted words") << filled(QStringLiteral("a."));
    QTest::newRow("backslashes before a quote") << QString(kLength, QLatin1Char('\\')) + QLatin1Char('"');
    QTest::newRow("quoted backslashes") << filled(QStringLiteral("\\\\\\\\\\\\\\\\\\\""));
    QTest::newRow("unclosed secret strings") << filled(QStringLiteral("{\"code\":\"A"));
    QTest::newRow("unclosed elements") << filled(QStringLiteral("<password "));
    QTest::newRow("schemes without hosts") << filled(QStringLiteral("a-b://"));
    QTest::newRow("percent escapes") << filled(QStringLiteral("%41"));
    QTest::newRow("base64 JSON heads") << filled(QStringLiteral("/eyJhIjox"));
    QTest::newRow("escaped unicode names") << filled(QStringLiteral("\\u0041"));
}

// Scrubbing takes time in proportion to the line, whatever it holds:
// measured against prose of the same length, scrubbed alongside. A scan that
// goes back over a run, or a pattern that backtracks, is hundreds of times
// slower at this length.
void TestSecretScrub::scrubTimeFollowsLength() {
    QFETCH(QString, text);
    const QString prose = QStringLiteral("the quick brown fox: jumps over=the lazy dog, ").repeated(text.size() / 46 + 1);
    // This thread's processor time: a busy machine slows a scrub down but
    // does not add to it.
    const auto threadMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    const auto bestMs = [&threadMs](const QString &line) {
        double best = 1e300;
        for (int i = 0; i < 3; ++i) {
            const double start = threadMs();
            (void)scrubClientErrorText(line);
            best = std::min(best, threadMs() - start);
        }
        return best;
    };
    constexpr double kMostTimes = 20;
    const double base = bestMs(prose);
    const double hostile = bestMs(text);
    QVERIFY2(hostile <= base * kMostTimes, qPrintable(QStringLiteral("%1 characters scrubbed in %2 ms; as much prose in %3 ms")
                                                        .arg(text.size()).arg(hostile).arg(base)));
}

void TestSecretScrub::consoleLinesAreShortened() {
    QStringList lines;
    setPrintSink([&lines](const QString &line) { lines.append(line); });
    const QString prefix = QStringLiteral("[test] ");
    const QString stack = QStringLiteral("frame\n").repeated(3000);
    printWithPrefix(prefix, QString(5000, QLatin1Char('m')) + QLatin1Char('\n') + stack);
    // A character of two code units at the limit is left out whole.
    printWithPrefix(prefix, QString(kConsoleMessageChars - prefix.size() - 1, QLatin1Char('m')) + QStringLiteral("\U0001F600 end"));
    printWithPrefix(prefix, QStringLiteral("token=") + QString(50000, QLatin1Char('s')) + QStringLiteral(" short"));
    setPrintSink(nullptr);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], prefix + QString(kConsoleMessageChars - prefix.size(), QLatin1Char('m')) + QLatin1Char('\n') +
                           stack.left(kConsoleStackChars));
    QCOMPARE(lines[1], prefix + QString(kConsoleMessageChars - prefix.size() - 1, QLatin1Char('m')));
    QCOMPARE(lines[2], prefix + QStringLiteral("token=[redacted] short"));
}

VEL_TEST_MAIN_CORE(TestSecretScrub)
#include "tst_secret_scrub.moc"
