// The download store over a fake engine and a fake clock: queueing, engine
// events, retries, address refresh, the size check, the cap and the sweep.
#include "core/downloads/download_housekeeping.h"
#include "core/downloads/download_restoration.h"
#include "core/downloads/download_store.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// The task id and the media id are the same text, so one key finds an item in the store, in the
// engine's lists and in the provider's call lists. Fields not set here keep their defaults.
DownloadItem make(const QString &id, DownloadItemStatus status = DownloadItemStatus::queued) {
    DownloadItem item;
    item.id = item.mediaId = id;
    item.title = QStringLiteral("T ") + id;
    item.status = status;
    return item;
}

// The store is declared last because it takes the engine, the clock, the scheduler and the
// provider by reference or address; it is then also the first to be destroyed. The lambdas capture
// `this`, so a Rig must not be moved.
struct Rig {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    test::FakeDownloadEngine engine;
    // Zero means no cap. The store reads it through a callback, so a test may set it after the Rig
    // is built.
    std::int64_t cap = 0;
    QStringList freshUrlCalls;
    QStringList authRefreshCalls;
    bool providerFails = false;
    std::int64_t freshSize = 0;
    // The host in an address tells which path produced it: fresh.example for a new source,
    // refreshed.example after an authorization failure. forEnqueue and freshDownload log into the
    // same list, while onAuthError has its own.
    UrlProvider provider{
        .forEnqueue = [this](QString mediaId, QString) -> QCoro::Task<QString> {
            freshUrlCalls.append(mediaId);
            // The call is logged before the exception, so failed attempts count in freshUrlCalls
            // too. Only forEnqueue obeys this switch.
            if (providerFails) throw std::runtime_error("no downloadable rendition");
            QString url = QStringLiteral("https://fresh.example/") + mediaId + QStringLiteral(".mp4");
            co_return url;
        },
        .onAuthError = [this](QString mediaId, QString) -> QCoro::Task<QString> {
            authRefreshCalls.append(mediaId);
            QString url = QStringLiteral("https://refreshed.example/") + mediaId + QStringLiteral(".mp4");
            co_return url;
        },
        .freshDownload = [this](QString mediaId, QString) -> QCoro::Task<FreshDownload> {
            freshUrlCalls.append(mediaId);
            FreshDownload out{freshSize, QStringLiteral("https://fresh.example/") + mediaId + QStringLiteral(".mp4")};
            co_return out;
        }};
    DownloadStore store{engine, {.storageCapBytes = [this] { return cap; },
                                 .urlProvider = [this] { return &provider; },
                                 .clock = &clock,
                                 .scheduler = &scheduler}};

    // The pointer is null for an id the store does not hold, which several tests use to show that
    // an item is gone or was never made.
    DownloadItemPtr item(const char *id) const { return store.item(QString::fromLatin1(id)); }
    // Waits for the whole submission, so the engine's list can be checked right after the call.
    // The `false` is the Wi-Fi requirement.
    void enqueue(DownloadItem item, const QString &url = QStringLiteral("https://cdn.example/f.mp4?sig=s")) {
        test::waitForOrThrow(store.enqueue(std::move(item), false, {}, url));
    }
    // Items come in as the engine's records after a restart. Nothing is submitted for them, so the
    // store knows the items but has no earlier request to repeat.
    void restore(QList<DownloadItem> items) {
        engine.restored.items = std::move(items);
        test::waitForOrThrow(store.restore());
    }
    std::int64_t nowMicros() const { return epochMicrosOf(clock.now()).time_since_epoch().count(); }
};

} // namespace

// Each test that needs a store builds its own Rig, so no queue, clock or engine state passes from
// one test to another.
class TstDownloadStore : public QObject {
    Q_OBJECT

private slots:
    void blankUrlFailsWithoutEngineOrEviction() {
        Rig rig;
        // With a cap of 1 byte, the 100 bytes already stored plus the 50 expected would call for
        // an eviction. That nothing is deleted shows the address is checked before room is made.
        rig.cap = 1;
        DownloadItem done = make(QStringLiteral("old"), DownloadItemStatus::done);
        done.totalBytes = 100;
        rig.restore({done});
        DownloadItem fresh = make(QStringLiteral("n"));
        fresh.expectedBytes = 50;
        // Spaces alone count as no address; a test for an empty string would let this one through.
        rig.enqueue(fresh, QStringLiteral("   "));
        QCOMPARE(rig.item("n")->status, DownloadItemStatus::failed);
        QCOMPARE(rig.item("n")->error, std::optional<QString>("no download url"));
        QVERIFY(rig.engine.enqueued.isEmpty());
        QVERIFY(rig.engine.deleted.isEmpty());
    }

    void enqueueBuildsTheRequest() {
        Rig rig;
        DownloadItem item = make(QStringLiteral("e 1"));
        item.priority = 2;
        item.seriesId = QStringLiteral("s");
        test::waitForOrThrow(rig.store.enqueue(item, true, {}, QStringLiteral("https://CDN.example/v.MP4?sig=s")));
        QCOMPARE(rig.engine.enqueued.size(), 1);
        const EngineDownloadRequest &r = rig.engine.enqueued[0];
        QCOMPARE(r.taskId, QStringLiteral("e 1"));
        // The space in the id becomes an underscore and the extension comes out in lower case,
        // without the query. The task id keeps the raw id, since engine events are matched by it.
        QCOMPARE(r.filename, QStringLiteral("e_1.mp4"));
        QCOMPARE(r.priority, 2);
        QVERIFY(r.requiresWiFi);
        QVERIFY(!r.groupId); // a single enqueue carries none
        // The host is kept in lower case, though the address was given with CDN.
        QCOMPARE(rig.item("e 1")->sourceHost, std::optional<QString>("cdn.example"));
        QCOMPARE(rig.item("e 1")->status, DownloadItemStatus::queued);
        // The metadata restores the item as submitted.
        const DownloadItem back = DownloadItem::fromMetaData(
            r.taskId, r.taskId, {{QStringLiteral("app"), json::toQString(json::parse(json::toStd(*r.metaData)).at("app").get<std::string>())}},
            DownloadItemStatus::queued, 0, 0, std::nullopt);
        QCOMPARE(back.seriesId, item.seriesId);
        // The Wi-Fi requirement was passed to enqueue() and not set on the item, so this holds
        // only if the store puts it into the item before writing the metadata.
        QVERIFY(back.requiresWiFi);
    }

    // Cleaning is not one-to-one: "a b" and "a_b" both become a_b, and two downloads must not
    // share a file. The id that comes second gets a suffix.
    void idsCleaningToOneNameGetTwoFiles() {
        Rig rig;
        rig.enqueue(make(QStringLiteral("a b")));
        rig.enqueue(make(QStringLiteral("a_b")));
        rig.enqueue(make(QStringLiteral("a b"))); // the same id again keeps its name
        QCOMPARE(rig.engine.enqueued[0].filename, QStringLiteral("a_b.mp4"));
        QVERIFY(rig.engine.enqueued[1].filename.startsWith(QStringLiteral("a_b-")));
        QVERIFY(rig.engine.enqueued[1].filename.endsWith(QStringLiteral(".mp4")));
        // The sample name fixes only the length: a_b- and .mp4 take four characters each, which
        // leaves eight for the suffix. Its value is left open.
        QCOMPARE(rig.engine.enqueued[1].filename.size(), QStringLiteral("a_b-12345678.mp4").size());
        QCOMPARE(rig.engine.enqueued[2].filename, QStringLiteral("a_b.mp4"));
    }

    void refusedSubmissionFails() {
        Rig rig;
        rig.engine.accept = false;
        rig.enqueue(make(QStringLiteral("x")));
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::failed);
        // A submission the engine refuses gets no timed retry, unlike a failure the engine reports
        // for a task it had accepted.
        QCOMPARE(rig.scheduler.pendingCount(), 0);
    }

    void resolvingStates() {
        Rig rig;
        rig.restore({make(QStringLiteral("busy"), DownloadItemStatus::downloading),
                     make(QStringLiteral("bad"), DownloadItemStatus::failed)});
        // An item that is already downloading must not be put back to resolving; the call returns
        // false and leaves it as it was.
        QVERIFY(!rig.store.markResolving(make(QStringLiteral("busy"))));
        QCOMPARE(rig.item("busy")->status, DownloadItemStatus::downloading);

        const DownloadItemPtr before = rig.item("bad");
        QVERIFY(rig.store.markResolving(make(QStringLiteral("bad"))));
        QVERIFY(rig.store.isResolving(QStringLiteral("bad")));
        rig.store.clearResolving(QStringLiteral("bad"));
        // This compares pointers, not contents: clearing puts back the very object that was there
        // before, so an abandoned lookup leaves no trace on the failed item.
        QCOMPARE(rig.item("bad"), before);

        QVERIFY(rig.store.markResolving(make(QStringLiteral("new"))));
        rig.store.clearResolving(QStringLiteral("new"));
        // An id the store did not know is added by markResolving, so clearing removes it again and
        // only the two restored items remain.
        QVERIFY(!rig.item("new"));
        QCOMPARE(rig.store.items().size(), 2);
    }

    void batch() {
        Rig rig;
        QList<DownloadItem> items{make(QStringLiteral("b1")), make(QStringLiteral("b2"))};
        // b2 has no entry in the address map. That is an error of the caller, and it is found
        // before anything is stored or submitted: b1 does not go through either.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 test::waitForOrThrow(rig.store.enqueueBatch(items, std::nullopt, false, {},
                                                                             {{QStringLiteral("b1"), QStringLiteral("https://h/1")}})));
        QVERIFY(rig.store.items().isEmpty());
        // An entry that is present but blank fails its own item only. b1 is submitted and b2 is
        // stored as failed.
        test::waitForOrThrow(rig.store.enqueueBatch(items, std::nullopt, false, {},
                                                    {{QStringLiteral("b1"), QStringLiteral("https://h/1")},
                                                     {QStringLiteral("b2"), QStringLiteral(" ")}}));
        QCOMPARE(rig.engine.enqueued.size(), 1);
        // No group id was passed, so the store makes one from the id of the first item.
        QCOMPARE(rig.engine.enqueued[0].groupId, std::optional<QString>("batch-b1"));
        QCOMPARE(rig.item("b2")->status, DownloadItemStatus::failed);
    }

    void engineEvents() {
        Rig rig;
        DownloadItem item = make(QStringLiteral("x"), DownloadItemStatus::downloading);
        item.filePath = QStringLiteral("/old");
        rig.restore({item});
        // A total of 0 means the engine does not know the size. The received count still moves on,
        // to 40.
        rig.engine.sendProgress(QStringLiteral("x"), 40, 0);
        QCOMPARE(rig.item("x")->receivedBytes, 40);
        QCOMPARE(rig.item("x")->totalBytes, 0);
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::complete);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::done);
        // The event brings no path, and that must not wipe the one the restored item already had.
        QCOMPARE(rig.item("x")->filePath, std::optional<QString>("/old"));
        QCOMPARE(rig.item("x")->receivedBytes, 40); // total unknown: left as it was
        // Late events can arrive for an id the store does not hold. They are dropped and must not
        // create an item.
        rig.engine.sendStatus(QStringLiteral("ghost"), EngineTaskStatus::failed);
        QVERIFY(!rig.item("ghost"));
    }

    // A failure says why when the engine can tell: a full disk is the item's
    // error until a failure for another reason.
    void failureReason() {
        Rig rig;
        rig.enqueue(make(QStringLiteral("x")));
        rig.engine.sendStatus({QStringLiteral("x"), EngineTaskStatus::failed, std::nullopt, false, std::nullopt, diskFullError()});
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::failed);
        QCOMPARE(rig.item("x")->error, std::optional(diskFullError()));
        QCOMPARE(rig.item("x")->retryCount, 1); // and retried like any failure
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::failed, 503);
        // The 503 brings no reason of its own, so the old one is cleared; otherwise the item would
        // go on blaming a full disk.
        QCOMPARE(rig.item("x")->error, std::nullopt);
    }

    void snapshotsArriveLater() {
        Rig rig;
        QSignalSpy spy(&rig.store, &DownloadStore::snapshots);
        rig.enqueue(make(QStringLiteral("x")));
        QVERIFY(spy.isEmpty() || spy.size() >= 1);
        // The signal may come only once the event loop runs, which QTRY_VERIFY does while it
        // waits. Only the last snapshot is looked at, as the number of signals is not fixed.
        QTRY_VERIFY(!spy.isEmpty());
        const auto last = spy.last().at(0).value<DownloadSnapshot>();
        QCOMPARE(last.size(), 1);
    }

    void reprioritisingCancelIsDropped() {
        Rig rig;
        rig.enqueue(make(QStringLiteral("x")));
        // The move cancels the queued task and submits it again with the new priority, under the
        // same id. That makes one cancel, a second request and one metadata write.
        test::waitForOrThrow(rig.store.reorder(QStringLiteral("x"), 9));
        QCOMPARE(rig.engine.canceled, QStringList{QStringLiteral("x")});
        QCOMPARE(rig.engine.enqueued.size(), 2);
        QCOMPARE(rig.engine.enqueued[1].priority, 9);
        QCOMPARE(rig.engine.metaWrites.size(), 1);
        // This is the engine's late answer to the store's own cancel. Taken as the user's, it
        // would show a download as canceled while its new request waits in the queue.
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::canceled);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::queued);
        // After a cancel by the user the same event counts. Both arrive under the id x, so the
        // store has to keep track of which cancel was its own.
        test::waitForOrThrow(rig.store.cancel(QStringLiteral("x")));
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::canceled);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::canceled);
    }

    // A move in the queue holds after a restart: the record each later
    // submission writes (the one right after the move, or one after a
    // refreshed address of a download moved while running) carries the new
    // priority, as the restore reads it.
    void movedPriorityIsKeptByTheRecord_data() {
        // In the queued row the second submission comes from reorder() itself. In the running row
        // it comes from the refresh after the 403, so the new priority has to last until then.
        QTest::addColumn<bool>("running");
        QTest::newRow("moved while queued") << false;
        QTest::newRow("moved while running, address refreshed") << true;
    }
    void movedPriorityIsKeptByTheRecord() {
        QFETCH(bool, running);
        Rig rig;
        rig.enqueue(make(QStringLiteral("x")));
        if (running) rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::running);
        test::waitForOrThrow(rig.store.reorder(QStringLiteral("x"), 9));
        if (running) {
            rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::failed, 403);
            // The refresh is a coroutine that may finish after sendStatus() returns, so the test
            // waits with the event loop running.
            QTRY_COMPARE(rig.engine.enqueued.size(), 2);
        }
        QCOMPARE(rig.engine.enqueued.size(), 2);
        const EngineDownloadRequest &last = rig.engine.enqueued.last();
        QCOMPARE(last.priority, 9);
        // Reads the record as a restart would. The request's own priority can be right while its
        // metadata still holds the old one, and only this decoding would show it.
        const DownloadItem restored = DownloadItem::fromMetaData(QStringLiteral("x"), QStringLiteral("x"),
                                                                 decodeTaskMetaData(last.metaData.value_or(QString())),
                                                                 DownloadItemStatus::queued, 0, 0, std::nullopt);
        QCOMPARE(restored.priority, 9);
        QCOMPARE(rig.item("x")->priority, 9);
    }

    void timedRetries() {
        Rig rig;
        rig.enqueue(make(QStringLiteral("x")));
        const std::int64_t start = rig.nowMicros();
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::failed, 503);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::failed);
        QCOMPARE(rig.item("x")->retryCount, 1);
        QCOMPARE(rig.item("x")->lastHttpStatus, std::optional<int>(503));
        // 30'000'000 microseconds are 30 seconds. The difference is exact because the store takes
        // its time from the fake clock.
        QCOMPARE(rig.item("x")->nextRetryAt->toEpochMicros() - start, 30'000'000LL);
        // One second short of the delay nothing is sent; at 30 seconds the retry goes out.
        rig.scheduler.advance(29s);
        QCOMPARE(rig.engine.enqueued.size(), 1);
        rig.scheduler.advance(1s);
        QCOMPARE(rig.engine.enqueued.size(), 2);
        // A timed retry repeats the stored request whole, with the same address, file name and
        // metadata. Only the item's retry time is cleared.
        QCOMPARE(rig.engine.enqueued[1], rig.engine.enqueued[0]);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::queued);
        QVERIFY(!rig.item("x")->nextRetryAt);

        // The delays grow, and after five retries nothing more is scheduled.
        const QList<std::chrono::seconds> delays{120s, 600s, 1800s, 3600s};
        // The first retry came after 30 seconds, so these four make five in all. Each turn reports
        // a failure, checks the new delay and lets it pass.
        for (const auto d : delays) {
            rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::failed);
            QCOMPARE(rig.scheduler.nextDueIn(), std::optional<Millis>(d));
            rig.scheduler.advance(d);
        }
        QCOMPARE(rig.item("x")->retryCount, 5);
        // The sixth failure finds the retries used up: the item stays failed with no timer left.
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::failed);
        QCOMPARE(rig.scheduler.pendingCount(), 0);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::failed);
        // This failure carried no status code, so the earlier 503 is gone: the field speaks of the
        // latest failure only.
        QVERIFY(!rig.item("x")->lastHttpStatus);
    }

    void retryAfterDeleteDoesNothing() {
        Rig rig;
        rig.enqueue(make(QStringLiteral("x")));
        // Leaves a retry due in 30 seconds, which the delete has to make harmless.
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::failed);
        test::waitForOrThrow(rig.store.del(QStringLiteral("x")));
        // An hour is far beyond that delay. A timer still at work would submit a download the user
        // has deleted.
        rig.scheduler.advance(1h);
        QCOMPARE(rig.engine.enqueued.size(), 1);
        QVERIFY(!rig.item("x"));
    }

    void restoredItemRetriesThroughAFreshRequest() {
        Rig rig;
        DownloadItem item = make(QStringLiteral("ep"), DownloadItemStatus::downloading);
        item.seriesId = QStringLiteral("s9");
        item.requiresWiFi = true;
        item.priority = 3;
        // A restored item has no request to repeat, as timedRetries does. Its retry has to ask the
        // provider for an address and build the request anew from the item's fields.
        rig.restore({item});
        rig.engine.sendStatus(QStringLiteral("ep"), EngineTaskStatus::failed, 500);
        rig.scheduler.advance(30s);
        QCOMPARE(rig.freshUrlCalls, QStringList{QStringLiteral("ep")});
        QCOMPARE(rig.engine.enqueued.size(), 1);
        const EngineDownloadRequest &r = rig.engine.enqueued[0];
        QCOMPARE(r.url, QStringLiteral("https://fresh.example/ep.mp4"));
        QCOMPARE(r.filename, QStringLiteral("ep.mp4"));
        QVERIFY(r.requiresWiFi);
        QCOMPARE(r.priority, 3);
        // The new request's metadata has to carry the series again, or the next restart would lose
        // it.
        QVERIFY(r.metaData->contains(QStringLiteral("s9")));
        QCOMPARE(rig.item("ep")->status, DownloadItemStatus::queued);
    }

    // No fresh address (the service out of reach) is a failed attempt: the
    // item fails and its timed retries go on, the next one at once when the
    // network comes back.
    void userRetryWithoutUrlFails() {
        test::FakeConnectivityPort port;
        ConnectivityStatus connectivity(port);
        connectivity.attach();
        Rig rig;
        // The store in Rig is built without connectivity, so this test makes its own on the same
        // engine and scheduler. It is declared last and so is destroyed before the connectivity
        // object it points to.
        DownloadStore store{rig.engine, {.urlProvider = [&] { return &rig.provider; },
                                         .clock = &rig.clock,
                                         .scheduler = &rig.scheduler,
                                         .connectivity = &connectivity}};
        rig.engine.restored.items = {make(QStringLiteral("x"), DownloadItemStatus::failed)};
        test::waitForOrThrow(store.restore());
        rig.providerFails = true;
        test::waitForOrThrow(store.retry(QStringLiteral("x")));
        QCOMPARE(store.item(QStringLiteral("x"))->status, DownloadItemStatus::failed);
        QVERIFY(rig.engine.enqueued.isEmpty());
        // The user's retry starts the count anew, and its failure to get an address already counts
        // as the first attempt.
        QCOMPARE(store.item(QStringLiteral("x"))->retryCount, 1);
        QCOMPARE(rig.scheduler.nextDueIn(), std::optional<Millis>(30s));
        // The timer asks the provider again and fails again. The count goes to 2 and the next
        // delay to 120 seconds, the same steps as for failures the engine reports.
        rig.scheduler.advance(30s);
        QCOMPARE(rig.freshUrlCalls.size(), 2);
        QCOMPARE(store.item(QStringLiteral("x"))->retryCount, 2);
        QCOMPARE(rig.scheduler.nextDueIn(), std::optional<Millis>(120s));
        port.set(false);
        rig.providerFails = false;
        // Going offline starts nothing by itself, although the provider would now succeed.
        QCOMPARE(rig.freshUrlCalls.size(), 2);
        port.set(true);
        // The return of the network starts the retry at once, with the 120 seconds not yet run.
        // The provider answers without suspending, so the result is there when set() returns.
        QCOMPARE(rig.freshUrlCalls.size(), 3);
        QCOMPARE(rig.engine.enqueued.size(), 1);
        QCOMPARE(store.item(QStringLiteral("x"))->status, DownloadItemStatus::queued);
        QVERIFY(!store.item(QStringLiteral("x"))->nextRetryAt);
        // The early retry also removes the waiting timer; left in place, it could submit the same
        // download a second time.
        QCOMPARE(rig.scheduler.pendingCount(), 0);
    }

    void authErrorRefreshesOnce() {
        Rig rig;
        rig.enqueue(make(QStringLiteral("x")));
        // A 403 is taken as an address that no longer works, not as a failed attempt: the store
        // asks onAuthError and submits again without a delay.
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::failed, 403);
        QTRY_COMPARE(rig.engine.enqueued.size(), 2);
        QCOMPARE(rig.authRefreshCalls, QStringList{QStringLiteral("x")});
        QCOMPARE(rig.engine.enqueued[1].url, QStringLiteral("https://refreshed.example/x.mp4"));
        // Only the address changes. The same file name and metadata keep the download the same
        // item on disk and after a restart.
        QCOMPARE(rig.engine.enqueued[1].filename, rig.engine.enqueued[0].filename);
        QCOMPARE(rig.engine.enqueued[1].metaData, rig.engine.enqueued[0].metaData);
        QCOMPARE(rig.item("x")->retryCount, 0);
        // The second one before any reset goes to the timed retries.
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::failed, 410);
        // The one refresh is used up, so the 410 does not ask for another address. Without this
        // limit, a server that refuses every address would be asked without end.
        QCOMPARE(rig.authRefreshCalls.size(), 1);
        QCOMPARE(rig.item("x")->retryCount, 1);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::failed);
    }

    void notFoundIsFinal() {
        Rig rig;
        rig.enqueue(make(QStringLiteral("x")));
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::failed, 500);
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::notFound);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::failed);
        // A notFound event carries no code and leaves the earlier 500 in place, whereas a plain
        // failure without a code clears it, as timedRetries shows.
        QCOMPARE(rig.item("x")->lastHttpStatus, std::optional<int>(500));
    }

    void sizeCheck() {
        Rig rig;
        DownloadItem item = make(QStringLiteral("x"));
        item.expectedBytes = 100;
        rig.enqueue(item);
        // The file on disk has 90 bytes where 100 were expected, so a completed download fails the
        // check.
        rig.engine.fileSizes.insert(QStringLiteral("x"), 90);
        rig.freshSize = 90;
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::complete);
        // One resubmission from a fresh source, with the new size expected.
        QTRY_COMPARE(rig.engine.enqueued.size(), 2);
        // The reason and the measured size stay on the item while it waits in the queue again, so
        // the cause can still be read.
        QCOMPARE(rig.item("x")->error, std::optional<QString>("integrity check failed: size mismatch"));
        QCOMPARE(rig.item("x")->measuredBytes, std::optional<std::int64_t>(90));
        QCOMPARE(rig.item("x")->transport, std::optional<QString>(builtInTransportName()));
        // The new source says 90 bytes, and that becomes the expectation. With the old 100, a
        // correct file of 90 bytes would fail again.
        QCOMPARE(rig.item("x")->expectedBytes, 90);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::queued);
        // A second mismatch stays.
        rig.engine.fileSizes.insert(QStringLiteral("x"), 80);
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::complete);
        // Now 80 bytes are found against 90. The one automatic resubmission is spent, so the item
        // ends as integrityFailed and the engine still has two requests.
        QTRY_COMPARE(rig.item("x")->status, DownloadItemStatus::integrityFailed);
        QCOMPARE(rig.engine.enqueued.size(), 2);
        // A user retry allows one more.
        test::waitForOrThrow(rig.store.retry(QStringLiteral("x")));
        // The file still has 80 bytes, so the check fails once more. Request three is the user's
        // retry, and request four is the automatic one that the retry allowed again.
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::complete);
        QTRY_COMPARE(rig.engine.enqueued.size(), 4);
    }

    // The forms a checksum may take; one that cannot be read is not compared.
    void checksumForms_data() {
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<QString>("fileSha256");
        QTest::addColumn<int>("result");
        const QString hex = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"); // "test"
        // The results travel as int, which a test column can hold without registering the enum as
        // a metatype.
        const int ok = int(IntegrityResult::ok);
        const int mismatch = int(IntegrityResult::checksumMismatch);
        QTest::newRow("hex") << hex << hex << ok;
        QTest::newRow("upper-case hex") << hex.toUpper() << hex << ok;
        QTest::newRow("named hex") << QStringLiteral("sha256:") + hex << hex << ok;
        // This form holds the digest in base64 between colons, so it has to be turned into the
        // same bytes as the hex form before comparing.
        QTest::newRow("digest field") << QStringLiteral("sha-256=:n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCgg=:") << hex << ok;
        QTest::newRow("other file") << hex << QString(64, QLatin1Char('0')) << mismatch;
        // Names a digest other than SHA-256. It cannot be compared, so the file passes instead of
        // being rejected.
        QTest::newRow("unreadable checksum") << QStringLiteral("md5:098f6bcd4621d373cade4e832627b4f6") << hex << ok;
        QTest::newRow("file digest unknown") << hex << QString() << ok;
    }
    void checksumForms() {
        QFETCH(QString, checksum);
        QFETCH(QString, fileSha256);
        QFETCH(int, result);
        // The verifier takes an optional digest, while the column holds plain text; an empty text
        // becomes nullopt here.
        const std::optional<QString> digest = fileSha256.isEmpty() ? std::nullopt : std::optional(fileSha256);
        QCOMPARE(int(IntegrityVerifier::verifyChecksum(checksum, digest)), result);
    }

    void sizeCheckWithoutExpectation() {
        Rig rig;
        rig.enqueue(make(QStringLiteral("x")));
        rig.engine.fileSizes.insert(QStringLiteral("x"), 77);
        rig.engine.sendStatus(QStringLiteral("x"), EngineTaskStatus::complete);
        // With nothing to compare against, the measured size fills both byte counts. In
        // engineEvents no size is set for the file, and the count stays at 40.
        QTRY_COMPARE(rig.item("x")->totalBytes, 77);
        QCOMPARE(rig.item("x")->receivedBytes, 77);
        QCOMPARE(rig.item("x")->status, DownloadItemStatus::done);
    }

    void eviction_data() {
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<qint64>("incoming");
        QTest::addColumn<QStringList>("evicted");
        // w-old (watched first), w-new, plain (never watched); 100 bytes each;
        // a queued item of 1000 bytes never counts.
        QTest::newRow("no cap") << qint64(0) << qint64(1'000'000) << QStringList{};
        // Three finished items of 100 bytes and 100 incoming make 400. The cap itself is still
        // allowed.
        QTest::newRow("fits") << qint64(400) << qint64(100) << QStringList{};
        // 300 + 1 is over 300. Dropping w-old leaves 201, so one is enough.
        QTest::newRow("one over") << qint64(300) << qint64(1) << QStringList{"w-old"};
        // 300 + 101 makes 401, and after w-old still 301, so w-new has to go as well; 201 then
        // fits.
        QTest::newRow("two over") << qint64(300) << qint64(101) << QStringList{"w-old", "w-new"};
        // The new item alone is over the cap, so no eviction can make it fit. All finished items
        // go, and it is submitted all the same.
        QTest::newRow("bigger than the cap") << qint64(50) << qint64(60) << QStringList{"w-old", "w-new", "plain"};
    }
    void eviction() {
        QFETCH(qint64, cap);
        QFETCH(qint64, incoming);
        QFETCH(QStringList, evicted);
        Rig rig;
        rig.cap = cap;
        auto done = [&](const char *id, std::optional<std::int64_t> watchedDaysAgo) {
            DownloadItem d = make(QString::fromLatin1(id), DownloadItemStatus::done);
            d.totalBytes = 100;
            if (watchedDaysAgo) d.watchedAt = DownloadTime::localFromEpochMicros(rig.nowMicros() - *watchedDaysAgo * 86'400'000'000LL);
            return d;
        };
        DownloadItem queued = make(QStringLiteral("q"));
        queued.totalBytes = 1000;
        // The order here differs from the expected order of eviction, so the result must come from
        // the watch times and not from the list.
        rig.restore({done("plain", std::nullopt), done("w-new", 1), queued, done("w-old", 5)});
        DownloadItem incomingItem = make(QStringLiteral("in"));
        incomingItem.expectedBytes = incoming;
        rig.enqueue(incomingItem);
        QCOMPARE(rig.engine.deleted, evicted);
        // Four restored items and the new one make five; an evicted item leaves the store as well
        // as the disk.
        QCOMPARE(rig.store.items().size(), 5 - evicted.size());
        QCOMPARE(rig.item("in")->status, DownloadItemStatus::queued);
    }

    void autoDeleteExpiry_data() {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<qint64>("watchedAgoMicros");
        QTest::addColumn<bool>("expired");
        const qint64 day = 86'400'000'000LL;
        // The limit is strict: an item watched exactly one day ago stays, and a microsecond later
        // it expires.
        QTest::newRow("exactly one day") << qint64(1) << day << false;
        QTest::newRow("one day and a microsecond") << qint64(1) << day + 1 << true;
        // A negative number of days turns the sweep off, however long ago the item was watched.
        QTest::newRow("never") << qint64(-1) << 1000 * day << false;
        // Zero is not "off": anything watched before now expires, here after a single microsecond.
        QTest::newRow("zero days") << qint64(0) << qint64(1) << true;
    }
    void autoDeleteExpiry() {
        QFETCH(qint64, days);
        QFETCH(qint64, watchedAgoMicros);
        QFETCH(bool, expired);
        const std::int64_t now = 1'800'000'000'000'000LL;
        DownloadItem watched = make(QStringLiteral("w"), DownloadItemStatus::done);
        watched.watchedAt = DownloadTime::localFromEpochMicros(now - watchedAgoMicros);
        DownloadItem unwatched = make(QStringLiteral("u"), DownloadItemStatus::done);
        DownloadItem running = make(QStringLiteral("r"), DownloadItemStatus::downloading);
        // Has the same watch time as the finished item but is still downloading. It must stay out
        // of the result, as must the finished item without a watch time.
        running.watchedAt = watched.watchedAt;
        const QList<DownloadItemPtr> items{std::make_shared<const DownloadItem>(watched),
                                           std::make_shared<const DownloadItem>(unwatched),
                                           std::make_shared<const DownloadItem>(running)};
        QCOMPARE(AutoDeleteSweeper::expiredIds(items, days, now), expired ? QStringList{"w"} : QStringList{});
    }

    void sweepDeletesThroughTheStore() {
        Rig rig;
        DownloadItem old = make(QStringLiteral("old"), DownloadItemStatus::done);
        // Eight days ago, against a setting of seven days, is past the limit; the other item was
        // never watched and stays.
        old.watchedAt = DownloadTime::localFromEpochMicros(rig.nowMicros() - 8 * 86'400'000'000LL);
        rig.restore({old, make(QStringLiteral("keep"), DownloadItemStatus::done)});
        SettingsService settings([] { return QLocale::English; });
        settings.setDownloadAutoDeleteWatchedDays(7);
        test::waitForOrThrow(runAutoDeleteSweep(rig.store, settings, rig.nowMicros()));
        // The store sends the engine a cancel as well as a delete, even for a finished item.
        QCOMPARE(rig.engine.canceled, QStringList{QStringLiteral("old")});
        QCOMPARE(rig.engine.deleted, QStringList{QStringLiteral("old")});
        QCOMPARE(rig.store.items().size(), 1);
    }

    void storageCapDefaultFollowsExistingDownloads_data() {
        QTest::addColumn<bool>("downloads");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("capStored");
        // Existing downloads make the migration store a cap of 0, which means no cap, so the new
        // default cannot evict what is already there.
        QTest::newRow("upgraded installation with downloads") << true << qint64(0) << true;
        // 10737418240 bytes are 10 × 1024³, or 10 GiB. It holds as a default only and is not
        // written to the preferences.
        QTest::newRow("fresh installation") << false << qint64(10737418240LL) << false;
    }
    void storageCapDefaultFollowsExistingDownloads() {
        QFETCH(bool, downloads);
        QFETCH(qint64, cap);
        QFETCH(bool, capStored);
        Rig rig;
        if (downloads) rig.restore({make(QStringLiteral("old"), DownloadItemStatus::done)});
        auto prefs = PreferencesStore::inMemory();
        SettingsService settings([] { return QLocale::English; });
        // The preferences are empty, so hydrating finds no stored cap and leaves the migration
        // pending until the store is asked for downloads.
        test::waitForOrThrow(settings.hydrate(*prefs));
        QVERIFY(settings.storageCapMigrationPending());
        test::waitForOrThrow(migrateStorageCapDefault(settings, rig.store));
        QCOMPARE(settings.storageCapBytes(), cap);
        QCOMPARE(prefs->getInt(QStringLiteral("settings.storage_cap_bytes")).has_value(), capStored);
        // Settled once: a second run changes nothing.
        settings.setStorageCapBytes(5);
        // The 5 set above matches neither row's cap, so a migration that ran again would be seen
        // in both rows.
        test::waitForOrThrow(migrateStorageCapDefault(settings, rig.store));
        QCOMPARE(settings.storageCapBytes(), 5);
    }

    void watchedMarkIsPersisted() {
        Rig rig;
        rig.restore({make(QStringLiteral("x"), DownloadItemStatus::done)});
        // Lies 7 microseconds after the fake clock's time, so a mark made from the store's own
        // clock would not pass as the one given.
        const DownloadTime at = DownloadTime::localFromEpochMicros(rig.nowMicros() + 7);
        rig.store.markWatched(QStringLiteral("x"), at);
        rig.store.markWatched(QStringLiteral("ghost"), at);
        QCOMPARE(rig.item("x")->watchedAt, std::optional<DownloadTime>(at));
        // Two marks but one write: the unknown id is passed over without touching the engine.
        QCOMPARE(rig.engine.metaWrites.size(), 1);
        // The time has to be in the engine's metadata, since that is what a restart restores the
        // item from; the sweep and the eviction order both depend on it.
        QVERIFY(rig.engine.metaWrites[0].second.contains(at.toIso()));
    }
};

VEL_TEST_MAIN_CORE(TstDownloadStore)
#include "tst_download_store.moc"
