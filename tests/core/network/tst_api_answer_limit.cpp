// The API client's answer limit end to end against the emulator: an answer
// over the limit, declared by its length or growing without one, ends the
// request early with AnswerTooLargeException and is not retried; one within
// the limit decodes as before. An answer within the limit that would swell
// once parsed is refused with a clear error, and a large answer is parsed
// while the interface thread goes on. The client's timers run on a fake
// scheduler, so no time-out can stand in for the limit.

#include "core/network/api_client.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

namespace {

constexpr int kWaitMs = 20000;
constexpr qint64 kMiB = qint64(1) << 20;

// The longest time the event loop of this thread went without running a
// 5 ms timer while `busy` held.
struct LoopWatch {
    QTimer tick;
    QElapsedTimer sinceLast;
    qint64 longestMs = 0;
    LoopWatch() {
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longestMs = std::max(longestMs, sinceLast.restart());
        });
        sinceLast.start();
        tick.start();
    }
};

} // namespace

class TestApiAnswerLimit : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    QNetworkAccessManager m_network;

    QByteArray hook(const QByteArray &verb, const QString &path) {
        QNetworkReply *reply = m_network.sendCustomRequest(QNetworkRequest(QUrl(m_emulator.apiBase() + path)), verb);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs)) qFatal("emulator hook timed out");
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    Json log() { return json::parse(hook("GET", QStringLiteral("/_test/oversized/log")))["data"]; }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
    }
    void init() { hook("DELETE", QStringLiteral("/_test/oversized")); }

    void answersOverTheLimitStopEarly_data() {
        QTest::addColumn<QString>("framing");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("limit"); // 0: the call names none
        QTest::addColumn<bool>("fits");
        const qint64 huge = 256 * kMiB;
        QTest::newRow("declared length over the default") << "length" << huge << qint64(0) << false;
        QTest::newRow("chunked past the default") << "chunked" << huge << qint64(0) << false;
        QTest::newRow("declared length over a call's limit") << "length" << huge << kMiB << false;
        QTest::newRow("chunked past a call's limit") << "chunked" << huge << kMiB << false;
        QTest::newRow("one byte over a call's limit") << "chunked" << kMiB + 1 << kMiB << false;
        QTest::newRow("exactly a call's limit") << "length" << kMiB << kMiB << true;
        QTest::newRow("chunked within the default") << "chunked" << 2 * kMiB << qint64(0) << true;
        QTest::newRow("a raised limit takes more than the default")
            << "chunked" << ApiClient::kDefaultMaxAnswerBytes + kMiB << ApiClient::kLargeMaxAnswerBytes << true;
    }
    void answersOverTheLimitStopEarly() {
        QFETCH(QString, framing);
        QFETCH(qint64, bytes);
        QFETCH(qint64, limit);
        QFETCH(bool, fits);
        FakeClock clock;
        FakeScheduler scheduler(clock);
        ApiClient client(
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(), [] {},
            [] { return std::optional<QString>(); }, [] { return QString(); });
        client.setTimeSource(clock, scheduler);
        const QString path = QStringLiteral("/_test/oversized?bytes=%1&framing=%2").arg(bytes).arg(framing);
        std::shared_ptr<Pending<Json>> call;
        if (limit) call = launch(client.get(path, false, std::nullopt, limit));
        else call = launch(client.get(path, false));
        QVERIFY2(QTest::qWaitFor([&] { return call->done; }, kWaitMs), "the call did not end");

        if (fits) {
            QVERIFY(!call->error);
            QCOMPARE(qint64(call->value->at("data").get_ref<const std::string &>().size()), bytes - 11);
            return;
        }
        const auto failure = call->errorAs<AnswerTooLargeException>();
        QVERIFY2(failure, "the answer over the limit was not refused as too large");
        QCOMPARE(failure->limitBytes(), limit ? limit : ApiClient::kDefaultMaxAnswerBytes);
        QVERIFY(failure->cause().contains(QStringLiteral("GET /_test/oversized")));
        // Refused once, not fetched again: the same request brings the same answer.
        QVERIFY(!scheduler.nextDueIn());
        Json answers;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         answers = log();
                         return answers.size() == 1 && answers[0]["ended"].get<bool>();
                     },
                     kWaitMs),
                 "the emulator still sends the answer");
        // The client hung up long before the whole answer was out.
        const qint64 sent = answers[0]["sent"].get<qint64>();
        if (bytes == 256 * kMiB) QVERIFY2(sent < bytes / 4, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
    }

    // Just under the limit, a list of empty objects would take several
    // hundred MB and seconds to build: it is refused as soon as it holds more
    // values than its size allows, off the interface thread.
    void swellingAnswerIsRefused() {
        ApiClient client(
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(), [] {},
            [] { return std::optional<QString>(); }, [] { return QString(); });
        const QString path = QStringLiteral("/_test/oversized?bytes=%1&framing=length&shape=objects")
                                 .arg(ApiClient::kDefaultMaxAnswerBytes - 1);
        LoopWatch loop;
        QElapsedTimer took;
        took.start();
        auto call = launch(client.get(path, false));
        QVERIFY2(QTest::qWaitFor([&] { return call->done; }, kWaitMs), "the call did not end");
        const auto failure = call->errorAs<JsonError>();
        QVERIFY2(failure, "the swelling answer was taken");
        QCOMPARE(failure->kind(), JsonError::Kind::Malformed);
        QVERIFY2(QString::fromUtf8(failure->what()).contains(QLatin1String("values")), failure->what());
        qInfo("swelling answer refused after %lld ms; the interface thread waited at most %lld ms", took.elapsed(),
              loop.longestMs);
    }

    // A large answer of ordinary records is parsed beside the interface
    // thread: that thread never waits as long as the parse takes.
    void largeAnswerIsParsedBesideTheInterface() {
        const qint64 bytes = ApiClient::kDefaultMaxAnswerBytes - 1;
        const QString path = QStringLiteral("/_test/oversized?bytes=%1&framing=length&shape=records").arg(bytes);
        // What parsing the same text here takes.
        QNetworkReply *raw = m_network.get(QNetworkRequest(QUrl(m_emulator.apiBase() + path)));
        QVERIFY(QTest::qWaitFor([raw] { return raw->isFinished(); }, kWaitMs));
        const QByteArray text = raw->readAll();
        raw->deleteLater();
        QCOMPARE(qint64(text.size()), bytes);
        QElapsedTimer parse;
        parse.start();
        const std::size_t records = json::parse(text).size();
        const qint64 parseMs = parse.elapsed();

        ApiClient client(
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(), [] {},
            [] { return std::optional<QString>(); }, [] { return QString(); });
        LoopWatch loop;
        auto call = launch(client.get(path, false));
        QVERIFY2(QTest::qWaitFor([&] { return call->done; }, kWaitMs), "the call did not end");
        QVERIFY(!call->error);
        QCOMPARE(call->value->at("data").size(), records);
        qInfo("%zu records: parsed here in %lld ms; through the client the interface thread waited at most %lld ms",
              records, parseMs, loop.longestMs);
        QVERIFY2(loop.longestMs < std::max<qint64>(parseMs / 2, 100),
                 qPrintable(QStringLiteral("the interface thread waited %1 ms, the parse takes %2 ms")
                                .arg(loop.longestMs)
                                .arg(parseMs)));
    }
};

VEL_TEST_MAIN_CORE(TestApiAnswerLimit)
#include "tst_api_answer_limit.moc"
