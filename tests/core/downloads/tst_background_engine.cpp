// The engine over the transfer component: how component updates become engine
// events, and the store driving real transfers from the emulator.
#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_store.h"
#include "core/utils/json.h"
#include "support/emulator.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace vel;
using namespace std::chrono_literals;


namespace {

// Leaves kind at its default, which has to mean a status update; progress() below sets it
// explicitly.
TransferUpdate status(TransferStatus s, std::optional<int> http = std::nullopt) {
    TransferUpdate u;
    u.taskId = QStringLiteral("t");
    u.status = s;
    u.httpStatus = http;
    return u;
}

TransferUpdate progress(double p, std::int64_t size) {
    TransferUpdate u;
    u.kind = TransferUpdate::Kind::progress;
    u.taskId = QStringLiteral("t");
    u.progress = p;
    u.expectedFileSize = size;
    return u;
}

// What the mapper published, as text: "" for nothing.
QString mapped(const TransferUpdate &update) {
    // Filled by reference from the callbacks and returned right after the update is handed in, so
    // the mapper must publish before onPluginUpdate returns. That works because the path coroutine
    // here never suspends.
    QString out;
    PluginTaskUpdateMapper mapper(
        {.filePathOf = [](QString) -> QCoro::Task<std::optional<QString>> {
             std::optional<QString> path = QStringLiteral("/f");
             co_return path;
         },
         .status =
             [&](const EngineStatusEvent &e) {
                 // Statuses appear as the integer value of the engine's enum, so reordering that
                 // enum changes the expected texts in mapping_data. A dash stands for an absent
                 // code or path.
                 out = QStringLiteral("status %1 code %2 auth %3 path %4")
                           .arg(int(e.status))
                           .arg(e.statusCode ? QString::number(*e.statusCode) : QStringLiteral("-"))
                           .arg(e.authError)
                           .arg(e.filePath.value_or(QStringLiteral("-")));
             },
         .progress = [&](const EngineProgressEvent &e) {
             out = QStringLiteral("progress %1/%2").arg(e.receivedBytes).arg(e.totalBytes);
         }});
    mapper.onPluginUpdate(update);
    return out;
}

} // namespace

class TstBackgroundEngine : public QObject {
    Q_OBJECT

private slots:
    void mapping_data() {
        QTest::addColumn<TransferUpdate>("update");
        QTest::addColumn<QString>("expected");
        // Half of 1001 is 500.5, so this row tells rounding (501) from truncation (500).
        QTest::newRow("half of 1001") << progress(0.5, 1001) << "progress 501/1001";
        // An unknown size still publishes an event, with both counts at 0, whereas a fraction
        // outside 0 to 1 publishes nothing.
        QTest::newRow("no size") << progress(0.5, 0) << "progress 0/0";
        QTest::newRow("negative fraction") << progress(-1, 100) << "";
        QTest::newRow("fraction above one") << progress(1.5, 100) << "";
        // NaN compares false with everything, so a check of the form p < 0 || p > 1 would let it
        // through; it needs its own row.
        QTest::newRow("not a number") << progress(std::numeric_limits<double>::quiet_NaN(), 100) << "";
        // A 410 sets the auth flag and a 500 does not; the two rows differ in nothing else.
        QTest::newRow("failed 410") << status(TransferStatus::failed, 410) << "status 3 code 410 auth 1 path -";
        QTest::newRow("failed 500") << status(TransferStatus::failed, 500) << "status 3 code 500 auth 0 path -";
        QTest::newRow("failed without http") << status(TransferStatus::failed) << "status 3 code - auth 0 path -";
        // The component's own wait between retries stays hidden from the engine's listeners, even
        // though the update carries a 503.
        QTest::newRow("waiting to retry") << status(TransferStatus::waitingToRetry, 503) << "";
        // The 404 in the update is dropped: this status is published without a code.
        QTest::newRow("not found") << status(TransferStatus::notFound, 404) << "status 6 code - auth 0 path -";
        QTest::newRow("queued") << status(TransferStatus::queued) << "status 0 code - auth 0 path -";
        QTest::newRow("paused") << status(TransferStatus::paused) << "status 5 code - auth 0 path -";
        // The path comes from the filePathOf callback, not from the update, and is looked up for a
        // completed transfer but not for the other statuses listed here.
        QTest::newRow("complete") << status(TransferStatus::complete) << "status 2 code - auth 0 path /f";
    }
    void mapping() {
        QFETCH(TransferUpdate, update);
        QFETCH(QString, expected);
        QCOMPARE(mapped(update), expected);
    }

    // Runs one item from a refused address through refresh, size check and filing, then adds a
    // second id that cleans to the same file name, and at last deletes both.
    void storeDownloadsThroughTheComponent() {
        QTemporaryDir media;
        QTemporaryDir state;
        QByteArray data(123'457, 'v');
        // Replaces the filler with a pattern that repeats only every 256 bytes, since 7 is odd:
        // index 37 gives 259, stored as 3. A lost or shifted piece therefore shows in the
        // comparison unless its length is a multiple of 256.
        for (qsizetype i = 0; i < data.size(); ++i) data[i] = char(i * 7);
        {
            // The inner scope closes the file, and so flushes it, before the emulator serves it.
            QFile f(media.filePath(QStringLiteral("e.mp4")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        }
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start({.mediaDir = media.path()}, &error), qPrintable(error));
        const QString good = emulator.baseUrl() + QStringLiteral("/media/e.mp4?sig=fresh");
        {
            // One refusal: the store refreshes the address once and succeeds.
            QNetworkAccessManager http;
            QNetworkRequest request(QUrl(emulator.apiBase() + QStringLiteral("/_test/media-faults")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QNetworkReply *reply = http.post(request, json::dumpBytes(Json{{"file", "e.mp4"}, {"mode", "status"}, {"status", 403}}));
            QEventLoop loop;
            // The reply finishes from within the event loop, so connecting before exec() is early
            // enough. The loop makes sure the refusal is in place before any download starts.
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            reply->deleteLater();
        }
        // Component, engine, provider and store are declared so that each outlives what refers to
        // it: destruction runs backwards, and the store, which reaches both the engine and the
        // provider, goes first.
        TransferService component({.baseDir = state.filePath(QStringLiteral("docs")),
                                   .downloadLocation = state.filePath(QStringLiteral("Downloads")),
                                   .inactivityTimeout = 3000ms,
                                   .retryBaseDelay = 50ms});
        BackgroundDownloaderEngine engine(component);
        UrlProvider provider{.forEnqueue = [good](QString, QString) -> QCoro::Task<QString> { QString u = good; co_return u; },
                             .onAuthError = [good](QString, QString) -> QCoro::Task<QString> { QString u = good; co_return u; },
                             .freshDownload = {}};
        // A cap of 0 must not hold back the 123457 bytes of this download.
        DownloadStore store(engine, {.storageCapBytes = [] { return std::int64_t(0); },
                                     .urlProvider = [&] { return &provider; }});
        test::waitForOrThrow(engine.boot(2));
        DownloadItem item;
        // The space is deliberate: lookups use the id as given, while file and folder names use
        // the cleaned form, ep_1.
        item.id = item.mediaId = QStringLiteral("ep 1");
        item.kind = MediaKind::Series;
        // Must equal the real size, or the finished download would fail its size check.
        item.expectedBytes = data.size();
        test::waitForOrThrow(store.enqueue(item, false, {}, emulator.baseUrl() + QStringLiteral("/media/e.mp4?sig=old")));
        QTRY_COMPARE_WITH_TIMEOUT(store.item(QStringLiteral("ep 1"))->status, DownloadItemStatus::done, test::kRealWaitMs);
        const DownloadItemPtr done = store.item(QStringLiteral("ep 1"));
        QVERIFY(done->filePath);
        // Once checked, the finished file leaves the task folder for its
        // series folder.
        const QString taskPath = state.filePath(QStringLiteral("docs/vel_downloads/ep_1.mp4"));
        const QString filed = state.filePath(QStringLiteral("Downloads/Series/ep_1/ep_1.mp4"));
        // The item can be done before its file has been moved, so the new path is awaited
        // separately instead of being read from the earlier snapshot.
        QTRY_COMPARE_WITH_TIMEOUT(store.item(QStringLiteral("ep 1"))->filePath, filed, test::kRealWaitMs);
        QVERIFY(!QFile::exists(taskPath));
        QFile file(filed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), data);
        // Looks the file up by id after the move, so the engine must know the new place and not
        // just the task path.
        QCOMPARE(test::waitForOrThrow(engine.statFile(QStringLiteral("ep 1"))), std::optional<std::int64_t>(data.size()));

        // Ids that clean to one name, queued together, write two files.
        test::waitForOrThrow(store.enqueue(item, false, {}, good));
        DownloadItem twin = item;
        // This id is exactly what "ep 1" cleans to, so both would claim ep_1.mp4.
        twin.id = twin.mediaId = QStringLiteral("ep_1");
        test::waitForOrThrow(store.enqueue(twin, false, {}, good));
        QTRY_COMPARE_WITH_TIMEOUT(store.item(QStringLiteral("ep 1"))->status, DownloadItemStatus::done, test::kRealWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(store.item(QStringLiteral("ep_1"))->status, DownloadItemStatus::done, test::kRealWaitMs);
        for (const char *id : {"ep 1", "ep_1"}) {
            // Waits until both files are filed. It also guards the dereferences below: a missing
            // path reads as an empty string, which cannot contain the folder name.
            QTRY_VERIFY_WITH_TIMEOUT(store.item(QString::fromLatin1(id))->filePath.value_or(QString()).contains(QStringLiteral("/Series/")), test::kRealWaitMs);
        }
        const QString first = *store.item(QStringLiteral("ep 1"))->filePath;
        const QString second = *store.item(QStringLiteral("ep_1"))->filePath;
        QVERIFY(first != second);
        for (const QString &path : {first, second}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), data);
        }
        test::waitForOrThrow(store.del(QStringLiteral("ep_1")));

        test::waitForOrThrow(store.del(QStringLiteral("ep 1")));
        // Both ids are deleted by now, so this path must be free whichever of the two held it.
        QVERIFY(!QFile::exists(filed));
        QVERIFY(!test::waitForOrThrow(component.recordForId(QStringLiteral("ep 1"))));
        // With its record gone, the id has nothing to pause, and the call reports that as false
        // instead of throwing.
        QVERIFY(!test::waitForOrThrow(engine.pause(QStringLiteral("ep 1"))));
    }
};

VEL_TEST_MAIN_CORE(TstBackgroundEngine)
#include "tst_background_engine.moc"
