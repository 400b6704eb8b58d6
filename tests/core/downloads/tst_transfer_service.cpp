// The background transfer component against the emulator over real HTTP:
// resume, restarts, faults, retries, the holding queue, restarts of the
// component and moves into the downloads folder.
#include "core/downloads/transfer/transfer_service.h"
#include "core/sync/connectivity.h"
#include "core/utils/json.h"
#include "support/emulator.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// A platform network service a test switches by hand.
class ManualNetworkType final : public NetworkTypeService {
public:
    std::optional<ConnectionTypes> current() override { return types; }
    // Holds one listener, so a second subscription replaces the first.
    void subscribe(std::function<void(const ConnectionTypes &)> l) override { listener = std::move(l); }
    // The value is stored before the listener runs, so a listener that calls current() already
    // sees the new network. The listener runs inside this call, not later.
    void set(ConnectionTypes value) {
        types = value;
        if (listener) listener(value);
    }
    // Empty until the first set(), which makes current() report an unknown network rather than an
    // offline one.
    std::optional<ConnectionTypes> types;
    std::function<void(const ConnectionTypes &)> listener;
};

// The same size and seed give the same bytes on each run, so a failure can be repeated. Tests that
// must tell two contents apart pass different seeds.
QByteArray randomBytes(qint64 size, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) out[i] = char(gen.bounded(256));
    return out;
}

// A failed check returns from this helper alone: the test is marked as failed but its next line
// still runs. Truncate matters when a test replaces a file with new content.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// A file that cannot be opened reads as empty, so comparing it with the expected bytes fails the
// test without a separate existence check.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are destroyed in reverse order, so the service goes before the emulator it talks to and
// the temporary folders it writes in.
struct Rig {
    QTemporaryDir media;
    QTemporaryDir state;
    test::Emulator emulator;
    QNetworkAccessManager http;
    std::unique_ptr<TransferService> service;
    // Updates in order of arrival. The list carries on across restartService(), so a test that
    // wants the new service's updates alone has to clear it.
    QList<TransferUpdate> updates;

    // Set networkType before this call, because the service built here takes it from the rig at
    // construction. The service is built but not booted, which lets a test enqueue tasks first.
    bool start() {
        QString error;
        if (!emulator.start({.mediaDir = media.path()}, &error)) {
            qWarning() << error;
            return false;
        }
        restartService();
        return true;
    }
    // Not owned. Null unless a test sets it, and what it points to has to outlive the service.
    NetworkTypeSignal *networkType = nullptr;

    // Builds a new service on the same state folder, so it finds the database and partial files
    // the last one left. Call boot() afterwards to get its tasks going again.
    void restartService() {
        // The old service has to be gone first: assigning over it would construct the new one
        // while the old still worked on the same folder.
        service.reset();
        service = std::make_unique<TransferService>(TransferService::Options{
            .baseDir = state.filePath(QStringLiteral("docs")),
            .downloadLocation = state.filePath(QStringLiteral("Downloads")),
            .inactivityTimeout = 3000ms,
            .retryBaseDelay = 50ms,
            .networkType = networkType});
        // The service is sender and context at once, so the connection ends with that instance and
        // each restart connects afresh.
        QObject::connect(service.get(), &TransferService::update, service.get(),
                         [this](const TransferUpdate &u) { updates.append(u); });
        QDir().mkpath(state.filePath(QStringLiteral("Downloads")));
    }
    QString url(const QString &file) const {
        return emulator.baseUrl() + QStringLiteral("/media/") + file + QStringLiteral("?expires=1&signature=s");
    }
    // Waits in a nested event loop, so the service keeps working and updates may grow during the
    // call. The HTTP status is not looked at, and an answer that is not JSON comes back as null.
    Json call(const QByteArray &method, const QString &path, const Json &body = Json()) {
        QNetworkRequest request(QUrl(emulator.apiBase() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // A null body is sent as no bytes at all, since dumping it would send the text "null".
        QNetworkReply *reply = http.sendCustomRequest(request, method, body.is_null() ? QByteArray() : json::dumpBytes(body));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray data = reply->readAll();
        reply->deleteLater();
        return json::tryParse(data.toStdString()).value_or(Json());
    }
    // Arm the fault before enqueueing the task it is meant for. By default it strikes once, so the
    // next request for the file is served normally; a larger count makes it outlast retries.
    void fault(const QString &file, const std::string &mode, qint64 afterBytes = 0, int status = 0, int times = 1) {
        call("POST", QStringLiteral("/_test/media-faults"),
             Json{{"file", file.toStdString()}, {"mode", mode}, {"afterBytes", afterBytes}, {"status", status}, {"times", times}});
    }
    // The entries come in the order the requests were made, which the tests use both to count
    // attempts and to check which file was fetched first.
    QList<Json> requests() {
        QList<Json> out;
        const Json answer = call("GET", QStringLiteral("/_test/media-requests"));
        for (const auto &e : answer["data"]) out.append(e);
        return out;
    }
    // The local name comes from the id, not from the served file, so finalPath() and partPath()
    // need the id alone and two tasks can ask for the same file without sharing a target.
    TransferTask task(const QString &id, const QString &file, int priority = 5) const {
        return TransferTask{.taskId = id, .url = url(file), .filename = id + QStringLiteral(".bin"),
                            .directory = QStringLiteral("vel_downloads"), .group = QStringLiteral("vel_downloads"),
                            .metaData = QStringLiteral("{}"), .priority = priority};
    }
    // Must match the directory and file name that task() sets, below the service's base folder.
    QString finalPath(const QString &id) const {
        return state.filePath(QStringLiteral("docs/vel_downloads/") + id + QStringLiteral(".bin"));
    }
    // Partial files lie in a sibling folder with ".parts" added to the task's directory, so an
    // unfinished download does not show up among the finished ones.
    QString partPath(const QString &id) const {
        return state.filePath(QStringLiteral("docs/vel_downloads.parts/") + id + QStringLiteral(".bin.part"));
    }
    // Searches from the newest update back and skips other kinds. It is empty while no status has
    // arrived, so a polling comparison simply keeps waiting.
    std::optional<TransferStatus> lastStatus(const QString &id) const {
        for (auto it = updates.crbegin(); it != updates.crend(); ++it) {
            if (it->taskId == id && it->kind == TransferUpdate::Kind::status) return it->status;
        }
        return std::nullopt;
    }
    // Looks through the whole history, which catches a passing status such as waitingToRetry that
    // lastStatus() would miss once a later one has arrived.
    bool sawStatus(const QString &id, TransferStatus status) const {
        return std::any_of(updates.begin(), updates.end(), [&](const TransferUpdate &u) {
            return u.taskId == id && u.kind == TransferUpdate::Kind::status && u.status == status;
        });
    }
    // The limit is set before anything may start. Tasks enqueued before this call are held until
    // it runs, which holdingQueueOrder() depends on.
    void boot(int maxConcurrent = 3) {
        test::waitForOrThrow(service->configureHoldingQueue(maxConcurrent));
        test::waitForOrThrow(service->trackTasks(true));
        test::waitForOrThrow(service->resumeFromBackground());
        test::waitForOrThrow(service->rescheduleKilledTasks());
    }
};

} // namespace

// Each test builds its own Rig, so no files, records or armed faults carry over between tests or
// data rows. The polling checks run the event loop, and that is what lets the transfers advance.
class TstTransferService : public QObject {
    Q_OBJECT

private slots:
    void downloadsWithoutCredentialsAndLeavesNoPart() {
        Rig rig;
        const QByteArray data = randomBytes(300'000, 1);
        writeFile(rig.media.filePath(QStringLiteral("a.bin")), data);
        QVERIFY(rig.start());
        rig.boot();
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("a"), QStringLiteral("a.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("a")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(rig.finalPath(QStringLiteral("a"))), data);
        QVERIFY(!QFile::exists(rig.partPath(QStringLiteral("a"))));
        const auto record = test::waitForOrThrow(rig.service->recordForId(QStringLiteral("a")));
        QVERIFY(record);
        QCOMPARE(record->filePath, std::optional(rig.finalPath(QStringLiteral("a"))));
        QCOMPARE(record->expectedFileSize, data.size());
        const auto log = rig.requests();
        // Exactly one request: the size and the content come from the same answer, with no probe
        // beforehand.
        QCOMPARE(log.size(), 1);
        QVERIFY(!log[0]["authorization"].get<bool>());
    }

    // An empty url keeps the valid one from task(), so those rows test the file name alone. The
    // url rows use a harmless name for the same reason.
    void unsafeTasksAreRefused_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("filename");
        QTest::newRow("file scheme") << "file:///etc/passwd" << "x";
        QTest::newRow("no host") << "http:///x" << "x";
        QTest::newRow("climbing name") << "" << "../x";
        QTest::newRow("dot-dot name") << "" << "..";
        QTest::newRow("empty name") << "" << "";
    }
    void unsafeTasksAreRefused() {
        QFETCH(QString, url);
        QFETCH(QString, filename);
        Rig rig;
        QVERIFY(rig.start());
        TransferTask t = rig.task(QStringLiteral("x"), QStringLiteral("a.bin"));
        if (!url.isEmpty()) t.url = url;
        t.filename = filename;
        // The refusal is the result of enqueue() itself, so the service needs no boot here.
        QVERIFY(!test::waitForOrThrow(rig.service->enqueue(t)));
    }

    void pauseSwapResumeRestartsOnTheNewFile() {
        Rig rig;
        const qint64 size = 500'000;
        writeFile(rig.media.filePath(QStringLiteral("s.bin")), randomBytes(size, 2));
        QVERIFY(rig.start());
        rig.boot();
        // The stall comes at 500'000 * 4 / 10 = 200'000 bytes, which is then the exact length of
        // the partial file and the start of the resumed range.
        rig.fault(QStringLiteral("s.bin"), "stall", size * 4 / 10);
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("s"), QStringLiteral("s.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.partPath(QStringLiteral("s"))).size(), size * 4 / 10, test::kRealWaitMs);
        QVERIFY(test::waitForOrThrow(rig.service->pause(QStringLiteral("s"))));
        QVERIFY(QFile::exists(rig.partPath(QStringLiteral("s"))));
        QTest::qWait(1100); // a new modification time, so a new ETag
        // New bytes and a length 7 greater, so a file joined from the old start and the new rest
        // would differ in content.
        const QByteArray swapped = randomBytes(size + 7, 3);
        writeFile(rig.media.filePath(QStringLiteral("s.bin")), swapped);
        QVERIFY(test::waitForOrThrow(rig.service->resume(QStringLiteral("s"))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("s")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(rig.finalPath(QStringLiteral("s"))), swapped);
        const auto log = rig.requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[1]["range"].get<std::string>(), "bytes=" + std::to_string(size * 4 / 10) + "-");
        // If-Range needs a strong ETag, which starts with a quote; a weak one would start with W/.
        QVERIFY(log[1]["ifRange"].get<std::string>().starts_with("\""));
        // 200 means the server saw that the ETag no longer matched and sent the whole new file, so
        // the 200'000 old bytes had to be dropped rather than added to.
        QCOMPARE(log[1]["status"].get<int>(), 200);
    }

    void pauseResumeContinuesWithARange() {
        Rig rig;
        const QByteArray data = randomBytes(400'000, 4);
        writeFile(rig.media.filePath(QStringLiteral("r.bin")), data);
        QVERIFY(rig.start());
        rig.boot();
        // Of 400'000 bytes, 100'000 arrive before the stall, which leaves 300'000 for the second
        // request.
        rig.fault(QStringLiteral("r.bin"), "stall", 100'000);
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("r"), QStringLiteral("r.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.partPath(QStringLiteral("r"))).size(), 100'000, test::kRealWaitMs);
        QVERIFY(test::waitForOrThrow(rig.service->pause(QStringLiteral("r"))));
        QVERIFY(test::waitForOrThrow(rig.service->resume(QStringLiteral("r"))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("r")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(rig.finalPath(QStringLiteral("r"))), data);
        const auto log = rig.requests();
        QCOMPARE(log.size(), 2);
        // The content check would also pass if the download had begun again from zero. The 206 is
        // what shows that it continued.
        QCOMPARE(log[1]["status"].get<int>(), 206);
    }

    // The status column matters for the "status" mode; the other rows leave it at 0.
    void faultsAreRetriedNeverFinal_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status");
        QTest::newRow("dropped connection") << "drop" << 0;
        // Here the bytes are wrong rather than missing, and a retry is still expected, so
        // receiving data is not enough to complete a task.
        QTest::newRow("flipped byte") << "flip" << 0;
        QTest::newRow("server error") << "status" << 503;
        QTest::newRow("too many requests") << "status" << 429;
    }
    void faultsAreRetriedNeverFinal() {
        QFETCH(QString, mode);
        QFETCH(int, status);
        Rig rig;
        const QByteArray data = randomBytes(200'000, 5);
        writeFile(rig.media.filePath(QStringLiteral("f.bin")), data);
        QVERIFY(rig.start());
        rig.boot();
        // 120'000 of 200'000 bytes puts the drop and the flip inside the file. The fault strikes
        // once, so the retry can succeed.
        rig.fault(QStringLiteral("f.bin"), mode.toStdString(), 120'000, status);
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("f"), QStringLiteral("f.bin")))));
        // Searches the history because the retry may already have moved the task on to another
        // status.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sawStatus(QStringLiteral("f"), TransferStatus::waitingToRetry), test::kRealWaitMs);
        // The retry comes 50 ms later and a busy machine may let it finish
        // before this looks: the faulted attempt itself never completes, and
        // a final file is only ever the whole, right one.
        const auto firstOf = [&](TransferStatus wanted) {
            // Gives the position of the first such status, or the length of the list when there is
            // none. With waitingToRetry at 2 in a list of 3 and no completion yet, the check below
            // compares 2 < 3 and holds.
            const auto it = std::find_if(rig.updates.begin(), rig.updates.end(), [&](const TransferUpdate &u) {
                return u.taskId == QStringLiteral("f") && u.kind == TransferUpdate::Kind::status && u.status == wanted;
            });
            return it - rig.updates.begin();
        };
        QVERIFY(firstOf(TransferStatus::waitingToRetry) < firstOf(TransferStatus::complete));
        if (QFile::exists(rig.finalPath(QStringLiteral("f")))) QCOMPARE(readFile(rig.finalPath(QStringLiteral("f"))), data);
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("f")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(rig.finalPath(QStringLiteral("f"))), data);
    }

    // A 404 ends in a status of its own, while the other refusals end as plain failures.
    void refusalsFailAtOnce_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<TransferStatus>("final");
        QTest::newRow("forbidden") << 403 << TransferStatus::failed;
        QTest::newRow("gone") << 410 << TransferStatus::failed;
        QTest::newRow("not found") << 404 << TransferStatus::notFound;
    }
    void refusalsFailAtOnce() {
        QFETCH(int, status);
        QFETCH(TransferStatus, final);
        Rig rig;
        writeFile(rig.media.filePath(QStringLiteral("g.bin")), randomBytes(1000, 6));
        QVERIFY(rig.start());
        rig.boot();
        rig.fault(QStringLiteral("g.bin"), "status", 0, status);
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("g"), QStringLiteral("g.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("g")), std::optional(final), test::kRealWaitMs);
        QVERIFY(!rig.sawStatus(QStringLiteral("g"), TransferStatus::waitingToRetry));
        // The last update in the list belongs to this task because the rig runs no other.
        QCOMPARE(rig.updates.last().httpStatus, std::optional(status));
        // One request confirms that nothing was tried again, even without a status to show for it.
        QCOMPARE(rig.requests().size(), 1);
    }

    void retriesRunOut() {
        Rig rig;
        writeFile(rig.media.filePath(QStringLiteral("h.bin")), randomBytes(1000, 7));
        QVERIFY(rig.start());
        rig.boot();
        // Ten faults outnumber the four attempts, so no attempt can succeed because the faults ran
        // out.
        rig.fault(QStringLiteral("h.bin"), "status", 0, 500, 10);
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("h"), QStringLiteral("h.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("h")), std::optional(TransferStatus::failed), test::kRealWaitMs);
        QCOMPARE(rig.requests().size(), 4); // the first try and three retries
    }

    void holdingQueueOrder() {
        Rig rig;
        // The four files share one seed, since the order of the requests is what counts here and
        // not the content.
        for (const char *name : {"p1", "p2", "p3", "p4"}) {
            writeFile(rig.media.filePath(QString::fromLatin1(name) + QStringLiteral(".bin")), randomBytes(20'000, 8));
        }
        QVERIFY(rig.start());
        // Lower numbers go first and equal ones keep the order they were enqueued in: p2 and p4
        // with 0, then p1 with 5, then p3 with 10.
        const QList<std::pair<QString, int>> tasks{{"p1", 5}, {"p2", 0}, {"p3", 10}, {"p4", 0}};
        for (const auto &[id, priority] : tasks) {
            QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(id, id + QStringLiteral(".bin"), priority))));
        }
        // Booting after the enqueues lets the queue choose among all four. With one slot, the
        // order of the requests is the order of the queue.
        rig.boot(1);
        for (const auto &[id, priority] : tasks) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(id), std::optional(TransferStatus::complete), test::kRealWaitMs);
        }
        QStringList order;
        for (const auto &e : rig.requests()) order.append(QString::fromStdString(e["file"].get<std::string>()));
        QCOMPARE(order, (QStringList{"p2.bin", "p4.bin", "p1.bin", "p3.bin"}));
    }

    void limitZeroRunsOne() {
        Rig rig;
        writeFile(rig.media.filePath(QStringLiteral("z1.bin")), randomBytes(50'000, 9));
        writeFile(rig.media.filePath(QStringLiteral("z2.bin")), randomBytes(50'000, 10));
        QVERIFY(rig.start());
        // A limit of 0 has to act as 1, or neither task would start.
        rig.boot(0);
        // The stalled z1 keeps hold of the single slot while the test looks at z2.
        rig.fault(QStringLiteral("z1.bin"), "stall", 10'000);
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("z1"), QStringLiteral("z1.bin")))));
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("z2"), QStringLiteral("z2.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.partPath(QStringLiteral("z1"))).size(), 10'000, test::kRealWaitMs);
        // Gives z2 time to start wrongly. The wait stays far below the 3000 ms inactivity timeout,
        // which could otherwise end z1's attempt and free the slot.
        QTest::qWait(200);
        QCOMPARE(rig.requests().size(), 1);
        QVERIFY(test::waitForOrThrow(rig.service->cancel(QStringLiteral("z1"))));
        QVERIFY(!QFile::exists(rig.partPath(QStringLiteral("z1"))));
        // Cancelling z1 frees the slot, and z2 starts without a further call.
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("z2")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QVERIFY(test::waitForOrThrow(rig.service->recordForId(QStringLiteral("z1")))); // cancel keeps the record
    }

    void restartResumesFromThePartialFile() {
        Rig rig;
        const QByteArray data = randomBytes(300'000, 11);
        writeFile(rig.media.filePath(QStringLiteral("k.bin")), data);
        QVERIFY(rig.start());
        rig.boot();
        rig.fault(QStringLiteral("k.bin"), "stall", 150'000);
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("k"), QStringLiteral("k.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.partPath(QStringLiteral("k"))).size(), 150'000, test::kRealWaitMs);
        // Also well below the 3000 ms inactivity timeout, so the stalled attempt is still open
        // when the service is destroyed.
        QTest::qWait(1200); // one sync interval: the length is recorded
        rig.restartService();
        // Drops what the first service reported, so the completion awaited below can only come
        // from the second.
        rig.updates.clear();
        rig.boot();
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("k")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(readFile(rig.finalPath(QStringLiteral("k"))), data);
        const auto log = rig.requests();
        // 206 shows that the new service asked for the rest after the 150'000 bytes on disk
        // instead of starting over.
        QCOMPARE(log.last()["status"].get<int>(), 206);
    }

    void wifiOnlyTasksWaitOnAKnownOtherNetwork() {
        ManualNetworkType *platform = nullptr;
        // The signal owns the service made here and the test keeps a plain pointer to drive it.
        // Declared before the rig, the signal outlives the transfer service that uses it.
        NetworkTypeSignal signal([&] {
            auto service = std::make_unique<ManualNetworkType>();
            platform = service.get();
            return service;
        });
        signal.attach();
        QVERIFY(platform);
        Rig rig;
        rig.networkType = &signal;
        writeFile(rig.media.filePath(QStringLiteral("w.bin")), randomBytes(5000, 13));
        writeFile(rig.media.filePath(QStringLiteral("any.bin")), randomBytes(5000, 14));
        QVERIFY(rig.start());
        rig.boot();
        platform->set({ConnectionType::Mobile});
        // Wait until the signal knows it is not on Wi-Fi; before that the network is unknown,
        // which is a different case from the one tested.
        QTRY_COMPARE(signal.onWifi(), std::optional<bool>(false));
        TransferTask wifiOnly = rig.task(QStringLiteral("w"), QStringLiteral("w.bin"));
        wifiOnly.requiresWiFi = true;
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(wifiOnly)));
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("any"), QStringLiteral("any.bin")))));
        // The task enqueued second finishes first, so one waiting for Wi-Fi does not block those
        // behind it.
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("any")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        QCOMPARE(rig.lastStatus(QStringLiteral("w")), std::optional(TransferStatus::queued));
        // Ethernet satisfies a task that requires Wi-Fi, and the change alone starts it, with no
        // new enqueue.
        platform->set({ConnectionType::Ethernet});
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("w")), std::optional(TransferStatus::complete), test::kRealWaitMs);
    }

    void cleanUpKeepsEveryDownloadsOnlyCopy() {
        Rig rig;
        writeFile(rig.media.filePath(QStringLiteral("ok.bin")), randomBytes(1000, 15));
        QVERIFY(rig.start());
        rig.boot();
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("ok"), QStringLiteral("ok.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("ok")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        // No missing.bin is ever written, so both tasks end as not found and leave records newer
        // than that of "ok".
        for (const QString &id : {QStringLiteral("gone1"), QStringLiteral("gone2")}) {
            QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(id, QStringLiteral("missing.bin")))));
            QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(id), std::optional(TransferStatus::notFound), test::kRealWaitMs);
        }
        // A finished task cannot be paused, and the attempt must not disturb its record.
        QVERIFY(test::waitForOrThrow(rig.service->pause(QStringLiteral("ok"))) == false);
        // Beyond the newest record: the not-found ones go, the finished file's record stays.
        test::waitForOrThrow(rig.service->cleanUpDatabase(10, 1));
        QStringList left;
        for (const auto &r : test::waitForOrThrow(rig.service->allRecords(QStringLiteral("vel_downloads"))))
            left.append(r.task.taskId);
        // With room for one record, gone2 stays as the newest and gone1 goes. "ok" is older than
        // both but stays because it leads to a finished file.
        QCOMPARE(left, (QStringList{"ok", "gone2"}));
    }

    void moveIntoTheDownloadsFolder() {
        Rig rig;
        const QByteArray data = randomBytes(1000, 12);
        writeFile(rig.media.filePath(QStringLiteral("m.bin")), data);
        QVERIFY(rig.start());
        rig.boot();
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("m"), QStringLiteral("m.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("m")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        const QString folder = rig.state.filePath(QStringLiteral("Downloads/Series/s1"));
        QDir().mkpath(folder);
        // Takes the name the download would get, so the move has to choose another instead of
        // overwriting it.
        writeFile(folder + QStringLiteral("/m.bin"), "someone else's");
        // A folder that climbs out of the downloads folder is refused, and the download stays put
        // so the next move can succeed.
        QVERIFY(!test::waitForOrThrow(rig.service->moveToSharedStorage(QStringLiteral("m"), QStringLiteral("../x"))));
        const auto moved = test::waitForOrThrow(rig.service->moveToSharedStorage(QStringLiteral("m"), QStringLiteral("Series/s1")));
        QCOMPARE(moved, std::optional(folder + QStringLiteral("/m (1).bin")));
        // The comparison above leaves the test on a mismatch, so moved is known to hold a path
        // here.
        QCOMPARE(readFile(*moved), data);
        QCOMPARE(readFile(folder + QStringLiteral("/m.bin")), QByteArray("someone else's"));
        // Again: nothing moves.
        QCOMPARE(test::waitForOrThrow(rig.service->moveToSharedStorage(QStringLiteral("m"), QStringLiteral("Series/s1"))), moved);
        // The record follows the file, and deleting removes it where it lies.
        QCOMPARE(test::waitForOrThrow(rig.service->recordForId(QStringLiteral("m")))->filePath, moved);
        test::waitForOrThrow(rig.service->deleteRecord(QStringLiteral("m")));
        QVERIFY(!QFile::exists(*moved));
        QVERIFY(!test::waitForOrThrow(rig.service->recordForId(QStringLiteral("m"))));
    }

    // A damaged record that names a file of the user's elsewhere never gets
    // it moved, deleted or handed on as a download: only files in the
    // component's own folders count, however the path gets out of them.
    void filesOutsideItsFoldersAreNotItsOwn_data() {
        QTest::addColumn<QString>("recorded"); // relative to the state folder
        QTest::newRow("elsewhere") << "elsewhere/mine.mp3";
        // As text this path begins with the task folder, but resolved it leads to
        // elsewhere/mine.mp3, so comparing prefixes is not enough.
        QTest::newRow("out through ..") << "docs/vel_downloads/../../elsewhere/mine.mp3";
        QTest::newRow("beside the task folder") << "docs/mine.mp3";
        // Being directly in the downloads folder does not make a file the component's own.
        QTest::newRow("the downloads folder itself") << "Downloads/mine.mp3";
        // The link itself lies in the right folder and its target does not, so the target has to
        // be what counts.
        QTest::newRow("a link in the task folder") << "docs/vel_downloads/link.mp3";
    }
    void filesOutsideItsFoldersAreNotItsOwn() {
        QFETCH(QString, recorded);
        Rig rig;
        writeFile(rig.media.filePath(QStringLiteral("o.bin")), randomBytes(1000, 16));
        QVERIFY(rig.start());
        rig.boot();
        QVERIFY(test::waitForOrThrow(rig.service->enqueue(rig.task(QStringLiteral("o"), QStringLiteral("o.bin")))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.lastStatus(QStringLiteral("o")), std::optional(TransferStatus::complete), test::kRealWaitMs);
        const QString path = rig.state.filePath(recorded);
        // The file that must survive. For the link row it is the target; for the others it is the
        // recorded path with any ".." resolved.
        const QString mine = QFileInfo(path).fileName() == QLatin1String("link.mp3")
                                 ? rig.state.filePath(QStringLiteral("elsewhere/mine.mp3"))
                                 : QDir::cleanPath(path);
        QVERIFY(QDir().mkpath(QFileInfo(mine).absolutePath()));
        writeFile(mine, "the user's own");
        // Runs for the link row alone, as in the other rows both paths are the same. The target
        // comes first and the link's name second.
        if (mine != QDir::cleanPath(path)) QVERIFY(QFile::link(mine, path));
        // The service has to let go of the database before the test edits it from a second
        // connection.
        rig.service.reset();
        {
            // The inner block ends the lives of db and q before removeDatabase(), which Qt
            // requires to run with no object still using the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
            db.setDatabaseName(rig.state.filePath(QStringLiteral("docs/vel_transfers.sqlite")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.prepare(QStringLiteral("UPDATE tasks SET file_path = ? WHERE task_id = 'o'")));
            // Stores the path as recorded, ".." and link included, so that resolving it is left to
            // the service.
            q.addBindValue(path);
            QVERIFY(q.exec());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("edit"));
        rig.restartService();
        rig.boot();
        QCOMPARE(test::waitForOrThrow(rig.service->moveToSharedStorage(QStringLiteral("o"), QStringLiteral("Music"))),
                 std::nullopt);
        // Holds whether the folder was left empty or was not created at all.
        QVERIFY(QDir(rig.state.filePath(QStringLiteral("Downloads/Music"))).isEmpty());
        // The record is still there but reports no path, so a caller cannot take the user's file
        // for the download.
        QCOMPARE(test::waitForOrThrow(rig.service->recordForId(QStringLiteral("o")))->filePath, std::nullopt);
        test::waitForOrThrow(rig.service->deleteRecord(QStringLiteral("o")));
        QCOMPARE(readFile(mine), QByteArray("the user's own"));
        // Read through the recorded path as well, which in the link row shows that the link was
        // not removed either.
        QCOMPARE(readFile(path), QByteArray("the user's own"));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// slots to be found and linked.
VEL_TEST_MAIN_CORE(TstTransferService)
#include "tst_transfer_service.moc"
