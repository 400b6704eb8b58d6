/*
 * Checks what reaches an analytics backend by running the service on a fake clock and scheduler,
 * with a gateway that records each sink call as a line of text. Most tests build a service, hand
 * its coroutines to test::launch and wait with settle until they finish. They then compare the
 * recorded lines, so order, clamping and omitted fields are checked together. The enable step can
 * be held back by a shared future, which lets a test act while it is still pending. The identity
 * tests go through the same sink, with user ids expected in hashed form.
 */
#include "core/analytics/analytics_identity.h"
#include "core/analytics/analytics_service.h"
#include "recording_sink.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QTest>

using namespace vel;
using test::RecordingAnalyticsGateway;
using test::FakeClock;
using test::FakeScheduler;

namespace {

// Fills in only the gateway and the scheduler and leaves the other dependencies at their defaults.
// That is enough for supported() to be false, while the gateway can still count requests that
// should not happen.
std::shared_ptr<AnalyticsService> unsupported(bool optedIn, std::shared_ptr<AnalyticsGateway> gateway, Scheduler &scheduler) {
    AnalyticsService::Dependencies deps;
    deps.gateway = std::move(gateway);
    deps.scheduler = &scheduler;
    return AnalyticsService::init(optedIn, std::move(deps));
}

// Runs the event loop until the launched coroutine has finished. It checks completion only and
// does not look at an error the coroutine may have ended with.
void settle(const std::shared_ptr<test::Pending<void>> &pending) { QTRY_VERIFY(pending->done); }

} // namespace

// Qt Test runs the private slots as separate tests, and a slot ending in _data supplies the rows
// for the slot it is named after. Each test builds its own clock, scheduler, gateway and service,
// so no recorded call carries over to the next.
class TestAnalyticsService : public QObject {
    Q_OBJECT

private slots:
    void withoutTheCapabilityNothingIsAskedOrSent() {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        auto gateway = std::make_shared<RecordingAnalyticsGateway>();
        auto service = unsupported(true, gateway, scheduler);
        QVERIFY(!service->supported());
        // Both directions of the switch are tried, because opting out could start the opt-out
        // watch and opting in could ask for a sink.
        settle(test::launch(service->setOptIn(false)));
        settle(test::launch(service->setOptIn(true)));
        settle(test::launch(service->logScreenView(QStringLiteral("/"))));
        settle(test::launch(service->setUserId(QStringLiteral("x"))));
        QCOMPARE(gateway->sinkRequests, 0);
        // No timer may be left either: without the capability, opting out does not start the
        // periodic watch.
        QCOMPARE(scheduler.pendingCount(), 0);
        QVERIFY(gateway->sink->calls.isEmpty());
    }

    void eventsWaitForThePendingEnableInOrder() {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        auto gateway = std::make_shared<RecordingAnalyticsGateway>();
        // The sink holds a copy of this future and both share one state, so setting the test's
        // gate later releases the enable inside the sink.
        SharedFuture<void> gate;
        gateway->sink->holdEnable = gate;
        auto service = test::supportedAnalytics(true, gateway, scheduler);
        auto first = test::launch(service->logAppReady(true, -40));
        auto second = test::launch(service->logScreenView(QStringLiteral("/track/:id")));
        // One turn of the event loop gives the two events the chance to overtake the enable. Only
        // the enable may have been recorded by then.
        QTest::qWait(0);
        QCOMPARE(gateway->sink->calls, QStringList{"collection on"});
        gate.setValue();
        settle(first);
        settle(second);
        // The events follow in the order they were logged. The negative time of -40 is sent as 0,
        // and the template /track/:id gives the screen class track.
        QCOMPARE(gateway->sink->calls, (QStringList{"collection on", "app_ready fmr_ms=0 cold=1",
                                                    "screen_view screen_name=\"/track/:id\" screen_class=\"track\""}));
        QVERIFY(service->holdsSink());
    }

    void optingOutDuringTheEnableSwitchesOffAndDrops() {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        auto gateway = std::make_shared<RecordingAnalyticsGateway>();
        SharedFuture<void> gate;
        gateway->sink->holdEnable = gate;
        auto service = test::supportedAnalytics(true, gateway, scheduler);
        auto queued = test::launch(service->logLogin(QStringLiteral("password")));
        auto off = test::launch(service->setOptIn(false));
        // The gate opens only after the login and the opt-out were both launched, so the enable
        // finishes when the user has already opted out. The service must then switch collection
        // off again and drop the login that was waiting.
        gate.setValue();
        settle(queued);
        settle(off);
        QTRY_VERIFY(service->disabledOnBackend());
        QCOMPARE(gateway->sink->calls, (QStringList{"collection on", "collection off"}));
        QVERIFY(!service->holdsSink());
        settle(test::launch(service->logLogin(QStringLiteral("password"))));
        // A login after the opt-out adds nothing to the two calls already recorded.
        QCOMPARE(gateway->sink->calls.size(), 2);
        // The backend has already been switched off, so there is nothing left for the watch to do.
        QVERIFY(!service->optOutWatchRunning());
    }

    // Opted out with a backend that keeps running: the watch asks every 5 s
    // until it could switch collection off there.
    void optOutWatchRetriesUntilTheBackendIsOff() {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        auto gateway = std::make_shared<RecordingAnalyticsGateway>();
        auto service = test::supportedAnalytics(false, gateway, scheduler);
        // A service that starts opted out begins watching at once, but asks for no sink before the
        // first period has passed.
        QVERIFY(service->optOutWatchRunning());
        QTest::qWait(0);
        QCOMPARE(gateway->sinkRequests, 0);
        gateway->appRunning = true;
        // The failing disable is still recorded as a call. This lets the test tell an attempt that
        // failed from one that was not made.
        gateway->sink->failDisable = true;
        scheduler.advance(AnalyticsService::kOptOutWatchPeriod);
        QTRY_COMPARE(gateway->sink->calls, QStringList{"collection off"});
        // A failed attempt must leave the watch running, otherwise the backend would go on
        // collecting after one error.
        QVERIFY(service->optOutWatchRunning());
        gateway->sink->failDisable = false;
        scheduler.advance(AnalyticsService::kOptOutWatchPeriod);
        QTRY_VERIFY(service->disabledOnBackend());
        QVERIFY(!service->optOutWatchRunning());
        // Opting in after a completed opt-out has to fetch the sink and enable collection again.
        settle(test::launch(service->setOptIn(true)));
        QVERIFY(service->holdsSink());
        QCOMPARE(gateway->sink->calls.last(), QStringLiteral("collection on"));
    }

    // The column which is an index into the calls list in eventParameters, so rows and lambdas
    // must be kept in the same order.
    void eventParameters_data() {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("which");
        QTest::newRow("view") << "view_item content_type=\"song\" item(7,song)" << 0;
        QTest::newRow("search") << "search search_term_len=4 tab=\"auto\" nl=0" << 1;
        QTest::newRow("selected") << "select_search_result position=2 tab=\"albums\" content_type=\"album\"" << 2;
        QTest::newRow("watch list") << "watchlist_remove content_type=\"movie\" item(m1,movie)" << 3;
        QTest::newRow("home") << "screen_view screen_name=\"/\" screen_class=\"home\"" << 4;
        QTest::newRow("unmatched") << "screen_view screen_name=\"/:unmatched\" screen_class=\"unmatched\"" << 5;
        // The latency of -3 passed for this row is sent as 0, like the negative time in
        // logAppReady.
        QTest::newRow("started") << "playback_started content_type=\"episode\" latency_ms=0 cold=0 item(e,episode)" << 6;
        QTest::newRow("download") << "download_fail content_type=\"song\" code=\"http_404\"" << 7;
        // A download without an error code leaves the code field out instead of sending it empty.
        QTest::newRow("download no code") << "download_start content_type=\"song\"" << 8;
        QTest::newRow("follow") << "follow_add content_type=\"artist\" item(a,artist)" << 9;
    }
    void eventParameters() {
        QFETCH(QString, expected);
        QFETCH(int, which);
        FakeClock clock;
        FakeScheduler scheduler(clock);
        auto gateway = std::make_shared<RecordingAnalyticsGateway>();
        auto service = test::supportedAnalytics(true, gateway, scheduler);
        // The enable is waited for first, so that the last recorded call below belongs to the
        // event and not to the switch-on.
        QTRY_VERIFY(service->holdsSink());
        // The lambdas delay the work: only the one picked by the row is called, so the others send
        // nothing.
        const QList<std::function<QCoro::Task<>()>> calls{
            [&] { return service->logViewItem("7", "song"); },
            [&] { return service->logSearch("auto", 4); },
            [&] { return service->logSearchResultSelected("album", 2, "albums"); },
            [&] { return service->logLibraryChange(false, "m1", "movie", LibraryChangeList::WatchList); },
            [&] { return service->logScreenView("/"); },
            [&] { return service->logScreenView("/:unmatched"); },
            [&] { return service->logPlaybackStarted(false, "e", "episode", -3); },
            [&] { return service->logDownload(DownloadAnalyticsAction::Fail, QStringLiteral("http_404"), "song"); },
            [&] { return service->logDownload(DownloadAnalyticsAction::Start, std::nullopt, "song"); },
            [&] { return service->logLibraryChange(true, "a", "artist", LibraryChangeList::Follows); },
        };
        settle(test::launch(calls[which]()));
        QCOMPARE(gateway->sink->calls.last(), expected);
    }

    void identitySendsChangesOnlyAndHashesTheId() {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        auto gateway = std::make_shared<RecordingAnalyticsGateway>();
        auto service = test::supportedAnalytics(true, gateway, scheduler);
        QTRY_VERIFY(service->holdsSink());
        // Drops the recorded enable, so the positions used below count from the first identity
        // call.
        gateway->sink->calls.clear();
        AnalyticsIdentity identity([service] { return service; });
        const AnalyticsIdentitySnapshot snapshot{QStringLiteral("u-42"), "premium", "fa", "adult"};
        identity.sync(snapshot);
        // The same snapshot again must send nothing, which is why four calls are expected and not
        // eight.
        identity.sync(snapshot);
        const QString hashed = hashAnalyticsUserId(QStringLiteral("u-42"));
        QCOMPARE(hashed.size(), 64);
        QVERIFY(!hashed.contains(QStringLiteral("u-42")));
        const QStringList once{"user " + hashed, "property tier=premium", "property app_locale=fa",
                               "property profile_kind=adult"};
        QTRY_COMPARE(gateway->sink->calls, once);
        identity.sync({QStringLiteral(""), "premium", "en", "adult"});
        // An empty id counts as no user. Only the user and the locale differ from the last
        // snapshot, so two calls follow the first four.
        QTRY_COMPARE(gateway->sink->calls.mid(4), (QStringList{"user <none>", "property app_locale=en"}));
        identity.forget();
        identity.sync({std::nullopt, "premium", "en", "adult"});
        // After forget nothing counts as already sent, so all four values go out again although
        // they match the last ones: 6 + 4 = 10. The user call is at index 6.
        QTRY_COMPARE(gateway->sink->calls.size(), 10);
        QCOMPARE(gateway->sink->calls.at(6), QStringLiteral("user <none>"));
    }

    void hashIsStableAndProfileKinds() {
        QCOMPARE(hashAnalyticsUserId("a"), hashAnalyticsUserId("a"));
        QVERIFY(hashAnalyticsUserId("a") != hashAnalyticsUserId("b"));
        // The arguments are checked from left to right. A false first one gives guest whatever
        // follows, a false second one gives unknown, and a true third one gives kids even with
        // adult as the last. Only then does the last text count, and a value it does not know,
        // such as R, becomes unknown.
        QCOMPARE(analyticsProfileKind(false, true, true, "adult"), QStringLiteral("guest"));
        QCOMPARE(analyticsProfileKind(true, false, false, "adult"), QStringLiteral("unknown"));
        QCOMPARE(analyticsProfileKind(true, true, true, "adult"), QStringLiteral("kids"));
        QCOMPARE(analyticsProfileKind(true, true, false, "teen"), QStringLiteral("teen"));
        QCOMPARE(analyticsProfileKind(true, true, false, "R"), QStringLiteral("unknown"));
    }
};

VEL_TEST_MAIN_CORE(TestAnalyticsService)
#include "tst_analytics_service.moc"
