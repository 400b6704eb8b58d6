// The account's download registry: reading its rows, the store's pushes and
// removals end to end against the emulator, the outbox that takes what the
// service refused, and the cross-device view and history.
#include "core/downloads/download_registry_sync.h"
#include "core/downloads/download_store.h"
#include "core/storage/app_kv_store.h"
#include "features/support/home_emulator.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QTcpServer>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

namespace {

// Reaches the emulator's control routes beside the client under test: it seeds rows, plans
// failures and reads back what arrived. Each call blocks until it is answered, so the next step in
// a test can build on it.
class RegistryHooks {
public:
    // Sent as the emulator's sample listener, whose registry the client under
    // test reaches with the same token.
    explicit RegistryHooks(const Emulator &emulator)
        : m_base(emulator.apiBase()), m_token(sampleAccessToken(emulator)) {}
    const QString &token() const { return m_token; }
    // Returns the body whatever the HTTP status was, so a refused hook call shows up only later,
    // in the state a test reads. A null body sends no bytes at all.
    QByteArray send(const QByteArray &verb, const QString &path, const Json &body = nullptr) {
        QNetworkRequest request(QUrl(m_base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + m_token.toLatin1());
        QNetworkReply *reply =
            m_network.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : json::dumpBytes(body));
        // Waiting runs the event loop, which the reply needs in order to finish. The helper
        // returns a value, so it cannot use QVERIFY and ends the whole run on a timeout.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kLoopbackWaitMs)) qFatal("emulator hook timed out");
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    void reset() { send("DELETE", QStringLiteral("/_test/downloads/registry")); }
    // Asks the emulator anew on every call, so the result is a snapshot and can be polled.
    Json state() { return json::parse(send("GET", QStringLiteral("/_test/downloads/registry"))); }
    // "METHOD path" as the emulator received them.
    QStringList requests() {
        QStringList out;
        // Held in a named value because the loop walks over a part of it. A temporary from state()
        // could be destroyed before the first step of the loop.
        const Json all = state();
        for (const Json &e : all["requests"])
            out << QString::fromStdString(e["method"].get<std::string>() + " " + e["path"].get<std::string>());
        return out;
    }
    Json rows() { return state()["rows"]; }
    void seed(const Json &rows) { send("PUT", QStringLiteral("/_test/downloads/registry/rows"), Json{{"rows", rows}}); }
    // Plans answers for the downloads path: with a count of 2 the next two requests get the status
    // and the third goes through. Without a body the key is left out and not sent as null.
    void fail(int status, int count = 1, const std::optional<std::string> &body = {}, bool drop = false) {
        Json b{{"path", "/downloads"}, {"status", status}, {"count", count}, {"drop", drop}};
        if (body) b["body"] = *body;
        send("PUT", QStringLiteral("/_test/downloads/registry/failures"), b);
    }

private:
    QString m_base;
    QString m_token;
    QNetworkAccessManager m_network;
};

DownloadItem localItem(const QString &id, const QString &quality = QStringLiteral("high")) {
    DownloadItem item;
    item.id = item.mediaId = id;
    item.kind = MediaKind::Movie;
    item.quality = quality;
    // This size is what a pushed row later reports as its bytes.
    item.totalBytes = 4096;
    return item;
}

// A registry that refuses everything, for the outbox rules alone.
struct RefusingApi final : DownloadRegistryApi {
    // The unreachable co_return makes this a coroutine. Without it the exception would leave the
    // call itself and not appear when the task is awaited.
    QCoro::Task<> push(DownloadItem) override {
        throw std::runtime_error("refused");
        co_return;
    }
    QCoro::Task<> remove(QString, QString) override {
        throw std::runtime_error("refused");
        co_return;
    }
    QCoro::Task<QList<DownloadItem>> fetchAll() override {
        throw std::runtime_error("refused");
        co_return {};
    }
};

// Reads the records directly from the key-value store, so the tests see what was persisted and not
// what the sync object remembers.
std::vector<Json> outbox(AppKvStore &store) { return waitForOrThrow(store.all(DownloadRegistrySync::kOutboxStore)); }

} // namespace

// One emulator serves all cases, while its registry is emptied and the client rebuilt before each.
// The sync and the history repository are installed for the whole process, so cleanup removes them
// and the next case starts with neither.
class TstDownloadRegistry : public QObject {
    Q_OBJECT
    Emulator m_emulator;
    // Created once, after the emulator has started, because it takes its address and token from
    // the running emulator.
    std::unique_ptr<RegistryHooks> m_hooks;
    // Made anew for each case, so no client state carries over from one to the next.
    std::unique_ptr<HomeApi> m_api;

    template<typename T>
    std::shared_ptr<Pending<T>> run(QCoro::Task<T> task) {
        // The pending object holds either the value or the error. A task that fails still counts
        // as finished here, so callers have to look at the error themselves.
        auto p = launch(std::move(task));
        if (!m_api->finish(p)) qFatal("task did not finish");
        return p;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<RegistryHooks>(m_emulator);
    }
    void init() {
        // Several cases compare the complete list of requests, so those of the previous case have
        // to be gone first.
        m_hooks->reset();
        m_api = std::make_unique<HomeApi>(m_emulator);
        // The registry answers 401 to a token the emulator did not issue, as the last case shows.
        m_api->accessToken = m_hooks->token();
    }
    void cleanup() {
        installDownloadRegistrySync(nullptr);
        installDownloadHistoryRepository(nullptr);
    }

    void rowsAsItems_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("preferRowId");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("mediaId");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("bytes");
        // The same row yields r1 or m1 as the item's id, depending on the flag. The media id stays
        // m1 in both.
        QTest::newRow("row id preferred") << QByteArray(R"({"id":"r1","media_id":"m1","bytes":10,"status":"paused"})")
                                          << true << "r1" << "m1" << int(DownloadItemStatus::paused) << qint64(10);
        QTest::newRow("media id names the item")
            << QByteArray(R"({"id":"r1","media_id":"m1","status":"failed"})") << false << "m1" << "m1"
            << int(DownloadItemStatus::failed) << qint64(0);
        // A numeric id becomes text, 12.9 bytes are cut to 12, and a missing status counts as
        // done.
        QTest::newRow("no media id: the row id") << QByteArray(R"({"id":7,"bytes":12.9})") << false << "7" << "7"
                                                 << int(DownloadItemStatus::done) << qint64(12);
        // The fallback works in the other direction too: a missing row id is replaced by the media
        // id.
        QTest::newRow("no row id with preferRowId") << QByteArray(R"({"media_id":"m2","status":"queued"})") << true
                                                    << "m2" << "m2" << int(DownloadItemStatus::queued) << qint64(0);
        // This is the name of a local status, not one the registry uses, so it reads as done like
        // any unknown word. The bytes are text and count as 0, with no attempt to parse the digit.
        QTest::newRow("unknown status and odd bytes")
            << QByteArray(R"({"media_id":"m3","status":"integrityFailed","bytes":"9"})") << false << "m3" << "m3"
            << int(DownloadItemStatus::done) << qint64(0);
        // Converting a double of this size to a 64-bit integer is undefined in C++, so the value
        // has to be caught before the cast and becomes 0.
        QTest::newRow("bytes beyond any integer") << QByteArray(R"({"media_id":"m4","bytes":1e300})") << false << "m4"
                                                  << "m4" << int(DownloadItemStatus::done) << qint64(0);
    }
    void rowsAsItems() {
        QFETCH(QByteArray, row);
        QFETCH(bool, preferRowId);
        QFETCH(QString, id);
        QFETCH(QString, mediaId);
        QFETCH(int, status);
        QFETCH(qint64, bytes);
        const DownloadItem item = downloadItemFromRegistryJson(json::parse(row), preferRowId);
        QCOMPARE(item.id, id);
        QCOMPARE(item.mediaId, mediaId);
        QCOMPARE(int(item.status), status);
        // The one byte count of a row fills both fields, so even the paused row with 10 bytes
        // reads as 10 of 10.
        QCOMPARE(item.receivedBytes, bytes);
        QCOMPARE(item.totalBytes, bytes);
        // The rows carry no kind, so every item gets the default.
        QCOMPARE(item.kind, MediaKind::Song);
        QCOMPARE(item.priority, 5);
    }

    void pushBodyAndWireStatus() {
        DownloadItem item = localItem(QStringLiteral("m1"), QString());
        item.totalBytes = 0;
        item.status = DownloadItemStatus::integrityFailed;
        // An empty quality, a size of 0 and an unset device are left out altogether. A failed
        // integrity check has no word of its own in the registry and is sent as failed.
        QCOMPARE(json::dump(RemoteDownloadRegistryApi::pushBody(item)), std::string(R"({"media_id":"m1","status":"failed"})"));
        item.quality = QStringLiteral("low");
        item.totalBytes = 5;
        item.deviceId = QStringLiteral("d1");
        // Another status that exists only locally: it is sent as queued.
        item.status = DownloadItemStatus::resolving;
        item.subtitlePaths = {{QStringLiteral("fa"), QStringLiteral("/a.vtt")}, {QStringLiteral("en"), QStringLiteral("/b.vtt")}};
        // The text is compared as a whole, so the order of the keys matters. Of the subtitles only
        // the languages are sent, and the local paths stay on the device.
        QCOMPARE(json::dump(RemoteDownloadRegistryApi::pushBody(item)),
                 std::string(R"({"media_id":"m1","quality":"low","bytes":5,"device_id":"d1","status":"queued","subtitle_langs":["fa","en"]})"));
    }

    // A finished download is registered once, even when the engine reports
    // its completion again; deleting it unregisters it for this device.
    void storeRegistersAndUnregisters() {
        AppKvStoreMemory kv;
        // Installed before the store sees its first completion, since the push is started by the
        // completion.
        installDownloadRegistrySync(std::make_unique<DownloadRegistrySync>(
            std::make_shared<RemoteDownloadRegistryApi>(m_api->client), kv, QStringLiteral("dev-1")));
        FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        // The slash and the blank are there for the DELETE path further down.
        const QString id = QStringLiteral("movie/1 x");
        waitForOrThrow(store.enqueue(localItem(id), false, {}, QStringLiteral("https://cdn.example/a.mp4")));
        engine.sendStatus(id, EngineTaskStatus::running);
        engine.sendStatus(id, EngineTaskStatus::complete);
        // The push runs on after the completion has been reported, so the row is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(m_hooks->rows().size(), std::size_t(1), kLoopbackWaitMs);
        engine.sendStatus(id, EngineTaskStatus::complete);
        // Gives a wrongly repeated push time to arrive. The request list below would then hold two
        // entries.
        QTest::qWait(50);
        const Json row = m_hooks->rows()[0];
        QCOMPARE(row["media_id"].get<std::string>(), json::toStd(id));
        QCOMPARE(row["device_id"].get<std::string>(), std::string("dev-1"));
        QCOMPARE(row["status"].get<std::string>(), std::string("done"));
        QCOMPARE(row["bytes"].get<int>(), 4096);
        QCOMPARE(m_hooks->requests(), QStringList{QStringLiteral("POST /api/v1/downloads")});

        waitForOrThrow(store.del(id));
        QTRY_COMPARE_WITH_TIMEOUT(m_hooks->rows().size(), std::size_t(0), kLoopbackWaitMs);
        // Without the escaping, the slash would split the id into two path segments and the
        // request would name something else.
        QCOMPARE(m_hooks->requests().last(), QStringLiteral("DELETE /api/v1/downloads/movie%2F1%20x"));
        const Json last = m_hooks->state()["requests"].back();
        // The path holds only the media id, so the device has to travel in the body of the DELETE.
        QCOMPARE(last["body"], Json({{"device_id", "dev-1"}}));
        // What the service accepted leaves no record behind.
        QVERIFY(outbox(kv).empty());
    }

    // Restored downloads are not registered again; an eviction unregisters.
    void evictionUnregisters() {
        AppKvStoreMemory kv;
        installDownloadRegistrySync(std::make_unique<DownloadRegistrySync>(
            std::make_shared<RemoteDownloadRegistryApi>(m_api->client), kv, QStringLiteral("dev-1")));
        FakeDownloadEngine engine;
        DownloadItem old = localItem(QStringLiteral("old"));
        old.status = DownloadItemStatus::done;
        old.totalBytes = 100;
        engine.restored.items = {old};
        // The restored item holds 100 bytes and the new one expects 100 more. That makes 200
        // against a cap of 150, so the old one has to go.
        DownloadStore store(engine, {.storageCapBytes = [] { return std::int64_t(150); }});
        waitForOrThrow(store.restore());
        DownloadItem incoming = localItem(QStringLiteral("new"));
        incoming.expectedBytes = 100;
        waitForOrThrow(store.enqueue(incoming, false, {}, QStringLiteral("https://cdn.example/n.mp4")));
        QCOMPARE(engine.deleted, QStringList{QStringLiteral("old")});
        // The whole list is compared, so a push for the restored item would fail here as well. The
        // new item does not finish and therefore sends nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_hooks->requests(), QStringList{QStringLiteral("DELETE /api/v1/downloads/old")},
                                  kLoopbackWaitMs);
        QVERIFY(outbox(kv).empty());
    }

    // A refused push or removal lands in the outbox; the local store keeps the
    // truth, and nothing sends the outbox again.
    void failuresGoToTheOutbox_data() {
        QTest::addColumn<bool>("dead");
        QTest::newRow("server error") << false;
        QTest::newRow("dead network") << true;
    }
    void failuresGoToTheOutbox() {
        QFETCH(bool, dead);
        AppKvStoreMemory kv;
        // Declared outside the branch because the pointer below still refers to this client after
        // the branch has ended.
        std::unique_ptr<ApiClient> deadClient;
        ApiClient *client = &m_api->client;
        if (dead) {
            // A port that was listening a moment ago and no longer is.
            QTcpServer probe;
            // Listening without naming a port lets the system choose a free one. After the close a
            // connection there is refused at once, so the case does not have to sit out a timeout.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const QString base = QStringLiteral("http://127.0.0.1:%1/api/v1").arg(probe.serverPort());
            probe.close();
            deadClient = std::make_unique<ApiClient>(
                []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); }, base,
                std::function<void()>{}, ApiClient::SessionScopeFn{}, [] { return QString(); });
            client = deadClient.get();
        } else {
            // One failure for the push and one for the removal. Neither is tried again, so the two
            // are used up by the time the second item is registered.
            m_hooks->fail(500, 2);
        }
        installDownloadRegistrySync(std::make_unique<DownloadRegistrySync>(
            std::make_shared<RemoteDownloadRegistryApi>(*client), kv, QStringLiteral("dev-1")));
        FakeDownloadEngine engine;
        DownloadStore store(engine, {});
        const QString id = QStringLiteral("m1");
        waitForOrThrow(store.enqueue(localItem(id), false, {}, QStringLiteral("https://cdn.example/a.mp4")));
        engine.sendStatus(id, EngineTaskStatus::complete);
        QTRY_COMPARE_WITH_TIMEOUT(outbox(kv).size(), std::size_t(1), kLoopbackWaitMs);
        // The file is on the device, so a failed registration does not turn the download itself
        // into a failure.
        QCOMPARE(store.item(id)->status, DownloadItemStatus::done);
        const Json push = outbox(kv)[0];
        QCOMPARE(push["op"].get<std::string>(), std::string("push"));
        // Numbering starts at 0 when the outbox is empty.
        QCOMPARE(push["seq"].get<int>(), 0);
        // The payload of a push is named differently from the request body, which uses media_id
        // and device_id.
        QCOMPARE(push["payload"]["mediaId"].get<std::string>(), std::string("m1"));
        QCOMPARE(push["payload"]["deviceId"].get<std::string>(), std::string("dev-1"));

        waitForOrThrow(store.del(id));
        // The item is gone locally at once, whether or not the service accepts the removal.
        QVERIFY(!store.item(id));
        QTRY_COMPARE_WITH_TIMEOUT(outbox(kv).size(), std::size_t(2), kLoopbackWaitMs);
        const Json remove = outbox(kv)[1];
        // A removal stores id and device_id where a push stores mediaId and deviceId, so a reader
        // of the outbox has to look at op first.
        QCOMPARE(remove, Json({{"op", "remove"}, {"payload", {{"id", "m1"}, {"device_id", "dev-1"}}}, {"seq", 1}}));

        // A later success sends only its own operation.
        if (!dead) {
            const QString other = QStringLiteral("m2");
            waitForOrThrow(store.enqueue(localItem(other), false, {}, QStringLiteral("https://cdn.example/b.mp4")));
            engine.sendStatus(other, EngineTaskStatus::complete);
            QTRY_COMPARE_WITH_TIMEOUT(m_hooks->rows().size(), std::size_t(1), kLoopbackWaitMs);
            // Two refused requests and this successful one. Sending the outbox again would raise
            // the count.
            QCOMPARE(m_hooks->requests().size(), 3);
            QCOMPARE(outbox(kv).size(), std::size_t(2));
        }
    }

    void outboxKeepsTheNewest() {
        AppKvStoreMemory kv;
        // Left by an earlier run: numbering goes on after the highest.
        waitForOrThrow(kv.put(DownloadRegistrySync::kOutboxStore, QStringLiteral("op-7"),
                              Json{{"op", "push"}, {"payload", Json::object()}, {"seq", 7}}));
        // Created after the old record is in place, so the record is there whenever the sync looks
        // up the highest number.
        DownloadRegistrySync sync(std::make_shared<RefusingApi>(), kv, QStringLiteral("dev-1"));
        // With the old record this makes two more than the limit, so exactly two have to be
        // dropped.
        for (int i = 0; i < DownloadRegistrySync::kOutboxLimit + 1; ++i) {
            // A refused removal does not throw here. It ends up in the outbox, which is what fills
            // it.
            waitForOrThrow(sync.onDeleted(QStringLiteral("x%1").arg(i), sync.deviceId()));
        }
        const std::vector<Json> records = outbox(kv);
        QCOMPARE(records.size(), std::size_t(DownloadRegistrySync::kOutboxLimit));
        std::vector<int> seqs;
        for (const Json &r : records) seqs.push_back(r["seq"].get<int>());
        // Sorted so that the check does not depend on the order in which the store returns its
        // records.
        std::sort(seqs.begin(), seqs.end());
        // op-7 and the first of this run (8) were the oldest.
        QCOMPARE(seqs.front(), 9);
        // The new numbers start at 8 and there is one more of them than the limit, so the last is
        // 8 plus the limit.
        QCOMPARE(seqs.back(), 8 + DownloadRegistrySync::kOutboxLimit);
    }

    void crossDeviceView() {
        // Entries are matched by media id and quality, not by device. The first row repeats the
        // local m1 in high and is dropped, r2 is kept, r3 repeats r2 from another device and is
        // dropped, and the text in the list is skipped.
        m_hooks->seed(Json::array({
            {{"id", "r1"}, {"media_id", "m1"}, {"quality", "high"}, {"device_id", "dev-2"}, {"status", "done"}},
            {{"id", "r2"}, {"media_id", "m1"}, {"quality", "low"}, {"device_id", "dev-2"}, {"bytes", 99}},
            {{"id", "r3"}, {"media_id", "m1"}, {"quality", "low"}, {"device_id", "dev-3"}},
            "not a row",
            {{"id", "r4"}, {"media_id", "m9"}, {"status", "paused"}},
        }));
        AppKvStoreMemory kv;
        DownloadRegistrySync sync(std::make_shared<RemoteDownloadRegistryApi>(m_api->client), kv, QStringLiteral("dev-1"));
        DownloadItem own = localItem(QStringLiteral("m1"));
        DownloadItem elsewhere = localItem(QStringLiteral("m5"));
        // An item that already names a device keeps it. The other one has none and is shown under
        // this device, dev-1.
        elsewhere.deviceId = QStringLiteral("dev-7");
        const auto view = run(sync.crossDeviceView({own, elsewhere}));
        QVERIFY(!view->error);
        QStringList seen;
        for (const DownloadItem &item : *view->value)
            seen << item.id + QLatin1Char('/') + item.quality + QLatin1Char('/') + item.deviceId.value_or(QString());
        // Local items come first, then the remaining rows in their own order. Those keep the row
        // id, so r2 does not clash with the local m1. The last row has neither quality nor device,
        // which leaves both parts empty.
        QCOMPARE(seen, (QStringList{"m1/high/dev-1", "m5/high/dev-7", "r2/low/dev-2", "r4//"}));
        QCOMPARE(view->value->at(2).totalBytes, 99);
        QCOMPARE(view->value->at(3).status, DownloadItemStatus::paused);
    }

    // An unreadable registry leaves the local items as they were; an answer
    // that is not JSON, or holds no list, is a clear error to the caller.
    void unreadableRegistry_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("jsonError");
        QTest::newRow("500") << 500 << QByteArray() << false;
        // The answer arrives with status 200, so the error can come only from reading the body.
        QTest::newRow("cut short") << 200 << QByteArray(R"({"data":[{"id":)") << true;
        QTest::newRow("no list") << 200 << QByteArray(R"({"data":{"id":"r1"}})") << true;
    }
    void unreadableRegistry() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, jsonError);
        // Called before each reader, because the planned answers are used up by the one before.
        const auto arm = [&] {
            // A GET is tried three times on a server error.
            m_hooks->fail(status, status >= 500 ? 3 : 1,
                          body.isEmpty() ? std::nullopt : std::optional<std::string>(body.toStdString()));
        };
        RemoteDownloadRegistryApi api(m_api->client);
        arm();
        const auto direct = run(api.fetchAll());
        QVERIFY(direct->error);
        // A server error must stay distinguishable from an unreadable answer, so the type of the
        // error is checked in both directions.
        QCOMPARE(direct->errorAs<JsonError>().has_value(), jsonError);

        arm();
        AppKvStoreMemory kv;
        DownloadRegistrySync sync(std::make_shared<RemoteDownloadRegistryApi>(m_api->client), kv, QStringLiteral("dev-1"));
        const auto view = run(sync.crossDeviceView({localItem(QStringLiteral("m1"))}));
        QVERIFY(!view->error);
        QCOMPARE(view->value->size(), 1);
        // Even the device is left unset here, while a readable registry would have filled in
        // dev-1.
        QCOMPARE(view->value->at(0).deviceId, std::optional<QString>());

        arm();
        installDownloadHistoryRepository(std::make_unique<RemoteDownloadHistoryRepository>(m_api->client));
        const auto history = run(loadDownloadHistory());
        // The history hides the failure: the caller gets an empty list and no error.
        QVERIFY(!history->error);
        QVERIFY(history->value->isEmpty());
    }

    void history() {
        // With no repository installed the result is empty and no request is sent.
        const auto none = run(loadDownloadHistory());
        QVERIFY(none->value->isEmpty());
        QVERIFY(m_hooks->requests().isEmpty());

        m_hooks->seed(Json::array({{{"id", "r1"}, {"media_id", "m1"}}, {{"id", "r2"}}}));
        installDownloadHistoryRepository(std::make_unique<RemoteDownloadHistoryRepository>(m_api->client));
        const auto list = run(loadDownloadHistory());
        QCOMPARE(list->value->size(), 2);
        // The history names items by media id and falls back to the row id, as with r2. The
        // cross-device view prefers the row id instead.
        QCOMPARE(list->value->at(0).id, QStringLiteral("m1"));
        QCOMPARE(list->value->at(1).id, QStringLiteral("r2"));
        QCOMPARE(m_hooks->requests(), QStringList{QStringLiteral("GET /api/v1/downloads?page_size=100")});
    }

    // No token, or one the emulator never issued: nobody's registry.
    void emulatorWantsABearer() {
        // A plain manager sends just the header set here, without anything ApiClient might do
        // about its token.
        QNetworkAccessManager network;
        for (const QByteArray &authorization : {QByteArray(), QByteArrayLiteral("Bearer tok-1")}) {
            QNetworkRequest request(QUrl(m_emulator.apiBase() + QStringLiteral("/downloads")));
            if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
            QNetworkReply *reply = network.get(request);
            // The reply is finished before its status is read, otherwise the attribute could still
            // be empty and read as 0.
            QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, kLoopbackWaitMs));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
            reply->deleteLater();
        }
    }
};

VEL_TEST_MAIN_CORE(TstDownloadRegistry)
#include "tst_download_registry.moc"
