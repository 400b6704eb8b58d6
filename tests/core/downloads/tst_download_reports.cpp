// Failure reports of downloads (their body, when they go out, against the
// emulator) and the desktop notifications of finished downloads.
#include "core/downloads/download_failure_reports.h"
#include "core/downloads/download_notifier.h"
#include "core/downloads/download_store.h"
#include "core/network/api_client.h"
#include "support/emulator.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;

namespace {

// Builds a movie that has already failed, with the id doubling as media id. Error text, HTTP
// status and sizes are left alone, so each test adds just the evidence it wants judged.
DownloadItem failed(const QString &id, int retries = 0) {
    DownloadItem item;
    item.id = item.mediaId = id;
    item.kind = MediaKind::Movie;
    item.status = DownloadItemStatus::failed;
    item.retryCount = retries;
    return item;
}

// Keeps each notification as "title|body", so one string list checks texts, order and number
// together.
struct FakeDesktop final : DesktopNotifications {
    QStringList shown;
    bool available() override { return true; }
    void notify(const QString &title, const QString &body) override { shown.append(title + QLatin1Char('|') + body); }
};

} // namespace

// QtTest runs the private slots as tests and pairs classification with the rows of
// classification_data. The class has no fields, so no object carries over from one test to the
// next.
class TstDownloadReports : public QObject {
    Q_OBJECT

private slots:
    // In these rows an empty error and an http of -1 mean "leave that field unset", and an empty
    // code means that no code is expected.
    void classification_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("http");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("code");
        const int f = int(DownloadItemStatus::failed);
        QTest::newRow("no url") << f << "no download url" << -1 << "resolve" << "no_download_url";
        QTest::newRow("403") << f << "" << 403 << "auth" << "http_403";
        // 700 is no real HTTP status, yet it still forms the code http_700. The stage falls to
        // transfer, where 403 above gives auth.
        QTest::newRow("700 decides the code") << f << "" << 700 << "transfer" << "http_700";
        QTest::newRow("storage") << f << "Insufficient storage" << -1 << "storage" << "storage_full";
        QTest::newRow("full disk") << f << diskFullError() << -1 << "storage" << "storage_full";
        QTest::newRow("ephemeral") << f << "ephemeral" << -1 << "storage" << "storage_ephemeral";
        QTest::newRow("expired") << f << "URL expired" << -1 << "auth" << "url_expired";
        QTest::newRow("size text") << f << "did not match the expected size" << -1 << "integrity" << "size_mismatch";
        // The status differs here from the other rows: integrityFailed instead of failed, with the
        // checksum text giving the code.
        QTest::newRow("unverified") << int(DownloadItemStatus::integrityFailed) << "checksum" << -1 << "integrity"
                                    << "checksum_mismatch";
        QTest::newRow("network") << f << "network error" << -1 << "transfer" << "fetch_blocked";
        QTest::newRow("timeout") << f << "Read timed out" << -1 << "transfer" << "network_error";
        // Text that matches nothing known ends in the transfer stage without a code.
        QTest::newRow("other") << f << "odd" << -1 << "transfer" << "";
    }
    void classification() {
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(int, http);
        QFETCH(QString, stage);
        QFETCH(QString, code);
        DownloadItem item = failed(QStringLiteral("m"));
        item.status = DownloadItemStatus(status);
        // Set only when the row has a text, so the 403 and 700 rows are judged by their HTTP
        // status alone.
        if (!error.isEmpty()) item.error = error;
        if (http >= 0) item.lastHttpStatus = http;
        const DownloadFailureStage s = downloadFailureStage(item);
        QCOMPARE(downloadFailureStageName(s), stage);
        // The code is worked out from the item and the stage found just before. value_or turns a
        // missing code into an empty string, which is how the "other" row passes.
        QCOMPARE(downloadFailureErrorCode(item, s).value_or(QString()), code);
    }

    // One item carries several edge values at once, and the body must shorten, cap, keep or drop
    // each of them on its own.
    void body() {
        // 189 units and a surrogate pair: a cut at 190 drops the whole pair.
        DownloadItem item = failed(QString(189, QLatin1Char('a')) + QString::fromUtf8("😀"), 80);
        item.status = DownloadItemStatus::integrityFailed;
        item.expectedBytes = 5000;
        item.measuredBytes = 0;
        item.transport = builtInTransportName();
        item.lastHttpStatus = 700;
        item.sourceHost = QStringLiteral("cdn_1.example");
        const Json body = downloadFailureReportBody(item, QStringLiteral("1.2.3"));
        QCOMPARE(body.at("media_id").get<std::string>(), std::string(189, 'a'));
        // The item says 80 retries; the report caps the number at 50.
        QCOMPARE(body.at("retry_count").get<int>(), 50);
        QCOMPARE(body.at("expected_bytes").get<int>(), 5000);
        // A measured size of 0 is a real finding and must be sent, not taken for a missing value.
        QCOMPARE(body.at("actual_bytes").get<int>(), 0);
        QCOMPARE(body.at("engine").get<std::string>(), json::toStd(builtInTransportName()));
        QCOMPARE(body.at("error_code").get<std::string>(), std::string("http_700"));
        QCOMPARE(body.at("platform").get<std::string>(), std::string("linux"));
        // The 700 shows up in error_code above but not as http_status.
        QVERIFY(!body.contains("http_status"));
        QVERIFY(!body.contains("url_host"));
        // An expected size of 0 is left out, unlike the measured size of 0 above, which stays in.
        item.expectedBytes = 0;
        QVERIFY(!downloadFailureReportBody(item, std::nullopt).contains("expected_bytes"));
    }

    // Drives the reporter through the store alone: a transfer that fails, a repeat of that
    // failure, an item that arrives failed, and one that fails after consent is withdrawn.
    void reportsOnTheWayIntoFailure() {
        test::FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        QList<Json> sent;
        // The gate reads this variable by reference, so changing it later takes effect without a
        // new reporter.
        bool consent = true;
        DownloadFailureReporter reporter(
            store,
            [&](Json body) -> QCoro::Task<> {
                // The body is a by-value parameter, so it lives in the coroutine itself and does
                // not depend on the caller's copy.
                sent.append(body);
                co_return;
            },
            downloadFailureConsentGate([&] { return consent; }));
        reporter.start();
        DownloadItem item = failed(QStringLiteral("a"), 1);
        test::waitForOrThrow(store.enqueue(item, false, {}, QStringLiteral("https://cdn.example/a.mp4")));
        // One turn of the event loop lets work queued by the enqueue run before the engine reports
        // a failure.
        QTest::qWait(0);
        engine.sendStatus(QStringLiteral("a"), EngineTaskStatus::failed, 500);
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(sent.first().at("http_status").get<int>(), 500);
        // The same failure again sends nothing.
        engine.sendProgress(QStringLiteral("a"), 1, 2);
        // That nothing was sent can only be seen after giving a wrong report time to go out.
        QTest::qWait(10);
        QCOMPARE(sent.size(), 1);
        // New to the reporter and failed before any transfer: reported.
        test::waitForOrThrow(store.enqueue(failed(QStringLiteral("b")), false, {}, QStringLiteral(" ")));
        QTRY_COMPARE(sent.size(), 2);
        // The address was a single blank, which counts as no address at all.
        QCOMPARE(sent.last().at("error_code").get<std::string>(), std::string("no_download_url"));
        consent = false;
        // This item would be reported just like "b"; with consent gone the count must stay at 2.
        test::waitForOrThrow(store.enqueue(failed(QStringLiteral("c")), false, {}, QString()));
        QTest::qWait(10);
        QCOMPARE(sent.size(), 2);
    }

    // Posts a body over real HTTP and reads back what the emulator kept, then lets the emulator
    // refuse and checks that the item and the kept list stay as they were.
    void emulatorTakesReports() {
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start({}, &error), qPrintable(error));
        ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, emulator.apiBase(),
                         {}, {}, [] { return QString(); });
        DownloadItem item = failed(QStringLiteral("m1"));
        item.status = DownloadItemStatus::integrityFailed;
        item.expectedBytes = 5000;
        item.measuredBytes = 0;
        item.transport = builtInTransportName();
        test::waitForOrThrow(client.postNoContent(QStringLiteral("/downloads/failures"),
                                                  downloadFailureReportBody(item, std::nullopt), false));
        const Json kept = test::waitForOrThrow(client.get(QStringLiteral("/_test/downloads/failures"), false)).at("data");
        QVERIFY2(kept.is_array() && kept.size() == 1, kept.dump().c_str());
        QCOMPARE(kept.at(0).at("expected_bytes").get<int>(), 5000);
        QCOMPARE(kept.at(0).at("actual_bytes").get<int>(), 0);
        QCOMPARE(kept.at(0).at("engine").get<std::string>(), json::toStd(builtInTransportName()));
        // A refusing service changes nothing for the download.
        test::waitForOrThrow(client.put(QStringLiteral("/_test/downloads/failures"), Json{{"mode", "500"}}));
        test::FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        // Counted before the post is awaited, so an attempt that ends in an error is counted too.
        int attempts = 0;
        DownloadFailureReporter reporter(
            store,
            [&](Json body) -> QCoro::Task<> {
                ++attempts;
                (void)co_await client.postNoContent(QStringLiteral("/downloads/failures"), body, false);
            },
            std::nullopt);
        reporter.start();
        test::waitForOrThrow(store.enqueue(failed(QStringLiteral("x")), false, {}, QString()));
        QTRY_COMPARE(attempts, 1);
        // Leaves time for the refusal to come back, since an effect on the item would show only
        // after that.
        QTest::qWait(200);
        QCOMPARE(store.item(QStringLiteral("x"))->status, DownloadItemStatus::failed);
        // The one entry is the report posted directly at the start; the refused one was not kept.
        QCOMPARE(test::waitForOrThrow(client.get(QStringLiteral("/_test/downloads/failures"), false)).at("data").size(),
                 std::size_t(1));
    }

    void finishedItemNotifiesOnce() {
        test::FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        // Shared with the notifier, so the test can still read what was shown.
        auto desktop = std::make_shared<FakeDesktop>();
        DownloadNotifier notifier(store, desktop);
        notifier.configureLocalNotifications(QStringLiteral("Download complete"), QStringLiteral("Download failed"));
        // The item enters as failed, but the address given with it starts a transfer. The exact
        // list compared below also proves that no "Download failed" was shown on the way.
        DownloadItem film = failed(QStringLiteral("m1"));
        test::waitForOrThrow(store.enqueue(film, false, {}, QStringLiteral("https://cdn.example/m1.mp4")));
        QTest::qWait(0);
        engine.sendStatus({QStringLiteral("m1"), EngineTaskStatus::complete, std::nullopt, false,
                           QStringLiteral("/d/Movies/m1 <1>.mp4")});
        QTest::qWait(0);
        // A second completion (the path backfill at a start) says nothing.
        engine.sendStatus({QStringLiteral("m1"), EngineTaskStatus::complete, std::nullopt, false,
                           QStringLiteral("/d/Movies/m1 <1>.mp4")});
        QTest::qWait(0);
        // The body is the file name from the path, with its angle brackets unchanged.
        QCOMPARE(desktop->shown, QStringList{QStringLiteral("Download complete|m1 <1>.mp4")});
        QCOMPARE(DownloadNotifier::parseFcmPayload({{"type", "download_complete"}})->location,
                 QStringLiteral("/downloads"));
        // A type that is not a string and a type that is unknown both give no result instead of an
        // error.
        QVERIFY(!DownloadNotifier::parseFcmPayload({{"type", 3}}));
        QVERIFY(!DownloadNotifier::parseFcmPayload({{"type", "other"}}));
    }
};

// The class with Q_OBJECT sits in a .cpp file, so its generated .moc has to be included after it.
VEL_TEST_MAIN_CORE(TstDownloadReports)
#include "tst_download_reports.moc"
