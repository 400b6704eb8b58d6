/*
 * Checks how launch time is measured, from the launch mark to the frame after the first content,
 * and when a launch yields no sample. The harness puts the tracker on a fake clock and collects
 * its post-frame callbacks, so a test decides when a frame is drawn. A finished sample goes to the
 * attached sink or waits in pendingSample() until one is attached. Leaving the home location
 * before content abandons the measurement. Whether a sample is cold depends on the build id kept
 * in the preferences, which is looked up asynchronously, so tests wait on the event loop for
 * delivery.
 */
#include "core/perf/app_ready_tracker.h"
#include "core/perf/perf_marks.h"
#include "core/storage/preferences_store.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <stdexcept>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

class FakeRouter : public QObject {
    Q_OBJECT
public:
    QString path = QStringLiteral("/");
    // The path changes before the signal goes out, because the tracker reads the location through
    // a callback when it is notified.
    void go(const QString &to) {
        path = to;
        emit locationChanged();
    }
signals:
    void locationChanged();
};

// Gives a source that answers with a fixed id. It never suspends, and QCoro tasks start at once,
// so the captured id is read while the lambda still exists.
AppReadyTracker::BuildIdFn buildId(const QString &id) {
    return [id]() -> QCoro::Task<QString> { co_return QString(id); };
}

// A tracker on the fake clock whose post-frame callbacks the test runs.
struct Harness {
    using Sink = AppReadyTracker::Sink;
    // The tracker refers to this clock and receives a plain pointer to prefs, so both are declared
    // before it and outlive it.
    FakeClock clock;
    std::unique_ptr<PreferencesStore> prefs = PreferencesStore::inMemory();
    AppReadyTracker tracker{clock};
    QList<std::function<void()>> frames;
    QList<AppReadySample> delivered;

    Harness() {
        // The perf timeline is global, so marks from an earlier test would otherwise add to this
        // test's counts.
        clearPerfTimeline();
        tracker.setPreferences(prefs.get());
        tracker.setBuildIdSource(buildId(QStringLiteral("1.0.0+7")));
        tracker.setPostFrameHook([this](std::function<void()> callback) { frames.append(std::move(callback)); });
    }
    void drawFrame() {
        // The list is swapped out before the callbacks run. A callback that asks for another frame
        // then lands in the next drawFrame() and does not change the list being walked.
        for (auto &f : std::exchange(frames, {})) f();
    }
    Sink sink() {
        return [this](const AppReadySample &s) { delivered.append(s); };
    }
};

} // namespace

class TestAppReadyTracker : public QObject {
    Q_OBJECT
private slots:
    void eachMarkIsEmittedOnce_data();
    void eachMarkIsEmittedOnce();
    void sampleMeasuresLaunchToTheFrameAfterFirstContent();
    void sampleWithoutFrameHookArrivesOnLaterTurn();
    void sampleMadeBeforeAttachIsDeliveredOnce();
    void startingElsewhereAbandons_data();
    void startingElsewhereAbandons();
    void leavingHomeBeforeContentAbandons();
    void firstContentStopsWatching();
    void noLaunchMarkNoSample();
    void coldOnlyOnFirstLaunchOfBuild();
    void failingBuildCheckGivesWarmSample();
    void packageBuildId_data();
    void packageBuildId();
    void unknownBuildTwiceIsNotCold();
};

void TestAppReadyTracker::eachMarkIsEmittedOnce_data() {
    QTest::addColumn<QString>("mark");
    QTest::newRow("launch") << "app_launch";
    QTest::newRow("splash") << "splash_end";
    QTest::newRow("feed") << "feed_response";
    QTest::newRow("first content") << "first_content";
}

void TestAppReadyTracker::eachMarkIsEmittedOnce() {
    QFETCH(QString, mark);
    Harness h;
    // The launch is marked up front for each row. The "launch" row therefore marks it three times
    // in all and must still leave one timeline entry.
    h.tracker.markLaunch();
    for (int i = 0; i < 2; ++i) {
        if (mark == QLatin1String("app_launch")) h.tracker.markLaunch();
        if (mark == QLatin1String("splash_end")) h.tracker.markSplashEnd();
        if (mark == QLatin1String("feed_response")) h.tracker.markFeedResponse();
        if (mark == QLatin1String("first_content")) h.tracker.markFirstContent();
    }
    QCOMPARE(perfTimelineCount(QStringLiteral("vel.") + mark), 1);
}

void TestAppReadyTracker::sampleMeasuresLaunchToTheFrameAfterFirstContent() {
    Harness h;
    h.tracker.attach(h.sink());
    h.tracker.markLaunch();
    h.clock.advanceBy(900ms);
    h.tracker.markSplashEnd();
    h.clock.advanceBy(334ms);
    h.tracker.markFirstContent();
    // First content only asks for a frame. No sample exists until that frame has been drawn.
    QCOMPARE(h.frames.size(), 1);
    QVERIFY(h.delivered.isEmpty());
    h.clock.advanceBy(16ms);
    h.drawFrame();
    QVERIFY(QTest::qWaitFor([&] { return !h.delivered.isEmpty(); }, test::kRealWaitMs));
    // 900 + 334 + 16 = 1250 ms: the time ends at the drawn frame, not at first content, which came
    // at 1234 ms. It is cold because the fresh store has no build recorded.
    QCOMPARE(h.delivered, (QList<AppReadySample>{{1250ms, true}}));
    QCOMPARE(h.delivered.front().toString(), QStringLiteral("AppReadySample(1250 ms, cold: true)"));
    QCOMPARE(AppReadySample({1250ms, false}).toString(), QStringLiteral("AppReadySample(1250 ms, cold: false)"));
    const QStringList names = [] {
        QStringList out;
        for (const auto &e : perfTimeline()) out << e.name;
        return out;
    }();
    QCOMPARE(names, (QStringList{"vel.app_launch", "vel.splash_end", "vel.first_content"}));
}

void TestAppReadyTracker::sampleWithoutFrameHookArrivesOnLaterTurn() {
    Harness h;
    h.tracker.setPostFrameHook(nullptr);
    h.tracker.attach(h.sink());
    h.tracker.markLaunch();
    h.tracker.markFirstContent();
    // Even without a hook the sink is not called from inside markFirstContent(), so a caller need
    // not expect delivery in the middle of its own call.
    QVERIFY(h.delivered.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return h.delivered.size() == 1; }, test::kRealWaitMs));
}

void TestAppReadyTracker::sampleMadeBeforeAttachIsDeliveredOnce() {
    Harness h;
    h.tracker.markLaunch();
    h.tracker.markFirstContent();
    h.drawFrame();
    QVERIFY(QTest::qWaitFor([&] { return h.tracker.pendingSample().has_value(); }, test::kRealWaitMs));
    // Attaching hands over the waiting sample at once, with no turn of the event loop, and empties
    // the pending slot. That is why the second attach delivers nothing.
    h.tracker.attach(h.sink());
    QCOMPARE(h.delivered.size(), 1);
    QVERIFY(!h.tracker.pendingSample());
    h.tracker.attach(h.sink());
    QCOMPARE(h.delivered.size(), 1);
}

void TestAppReadyTracker::startingElsewhereAbandons_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("abandoned");
    QTest::newRow("onboarding") << "/onboarding" << true;
    QTest::newRow("deep link") << "/track/42" << true;
    // Both "/" and an empty location count as home.
    QTest::newRow("home") << "/" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAppReadyTracker::startingElsewhereAbandons() {
    QFETCH(QString, location);
    QFETCH(bool, abandoned);
    Harness h;
    h.tracker.attach(h.sink());
    h.tracker.markLaunch();
    // The listen function is empty, so no change can be reported. The verdict comes from the
    // location read during this call.
    h.tracker.watchLocation(AppReadyTracker::ListenFn(), [location] { return location; });
    QCOMPARE(h.tracker.isAbandoned(), abandoned);
    h.tracker.markFirstContent();
    // Once abandoned, the first content leaves no timeline mark and asks for no frame, so nothing
    // can produce a sample later.
    QCOMPARE(perfTimelineCount(QStringLiteral("vel.first_content")), abandoned ? 0 : 1);
    QCOMPARE(h.frames.size(), abandoned ? 0 : 1);
    h.drawFrame();
    if (!abandoned) QVERIFY(QTest::qWaitFor([&] { return h.delivered.size() == 1; }, test::kRealWaitMs));
    QVERIFY(!h.tracker.pendingSample());
    if (abandoned) QVERIFY(h.delivered.isEmpty());
}

void TestAppReadyTracker::leavingHomeBeforeContentAbandons() {
    Harness h;
    FakeRouter router;
    h.tracker.markLaunch();
    h.tracker.watchLocation(&router, &FakeRouter::locationChanged, [&] { return router.path; });
    QVERIFY(h.tracker.isWatching());
    QVERIFY(!h.tracker.isAbandoned());
    router.go(QStringLiteral("/explore"));
    QVERIFY(h.tracker.isAbandoned());
    QVERIFY(!h.tracker.isWatching());
    h.tracker.markFirstContent();
    QVERIFY(h.frames.isEmpty());
    // Watching again after abandoning does nothing.
    h.tracker.watchLocation(&router, &FakeRouter::locationChanged, [&] { return router.path; });
    QVERIFY(!h.tracker.isWatching());
}

// After the first content the user may go anywhere: the tracker has stopped listening, so the move
// to "/library" no longer abandons the sample, which still arrives.
void TestAppReadyTracker::firstContentStopsWatching() {
    Harness h;
    FakeRouter router;
    h.tracker.attach(h.sink());
    h.tracker.markLaunch();
    h.tracker.watchLocation(&router, &FakeRouter::locationChanged, [&] { return router.path; });
    h.tracker.markFirstContent();
    QVERIFY(!h.tracker.isWatching());
    router.go(QStringLiteral("/library"));
    QVERIFY(!h.tracker.isAbandoned());
    h.drawFrame();
    QVERIFY(QTest::qWaitFor([&] { return h.delivered.size() == 1; }, test::kRealWaitMs));
}

void TestAppReadyTracker::noLaunchMarkNoSample() {
    Harness h;
    h.tracker.attach(h.sink());
    h.tracker.markFirstContent();
    h.drawFrame();
    // Gives a delivery that was queued by mistake the chance to run before the checks for nothing.
    QCoreApplication::processEvents();
    QVERIFY(h.delivered.isEmpty());
    QVERIFY(!h.tracker.pendingSample());
}

void TestAppReadyTracker::coldOnlyOnFirstLaunchOfBuild() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.sqlite"));
    // Each call opens the store afresh and uses a new tracker, so only the file carries anything
    // from one launch to the next. The store stays open until the check has finished.
    auto launchWith = [&](const QString &build) {
        auto prefs = PreferencesStore::open(path);
        FakeClock clock;
        AppReadyTracker tracker(clock);
        return waitForOrThrow(tracker.firstLaunchOfBuild([&] { return prefs.get(); }, buildId(build)));
    };
    QCOMPARE(launchWith(QStringLiteral("1.0.0+7")), true);
    QCOMPARE(launchWith(QStringLiteral("1.0.0+7")), false);
    // The stored id is 1.0.0+7 and this one differs, so the launch is cold again and the new id
    // replaces the old, as the last check confirms.
    QCOMPARE(launchWith(QStringLiteral("1.0.1+8")), true);
    auto prefs = PreferencesStore::open(path);
    QCOMPARE(prefs->getString(QString::fromLatin1(AppReadyTracker::kBuildPreferenceKey)), QStringLiteral("1.0.1+8"));
}

void TestAppReadyTracker::failingBuildCheckGivesWarmSample() {
    Harness h;
    // Without preferences the build cannot be checked. The sample must still be delivered, marked
    // warm rather than lost.
    h.tracker.setPreferences(nullptr);
    h.tracker.attach(h.sink());
    h.tracker.markLaunch();
    h.tracker.markFirstContent();
    h.drawFrame();
    QVERIFY(QTest::qWaitFor([&] { return h.delivered.size() == 1; }, test::kRealWaitMs));
    QCOMPARE(h.delivered.front().cold, false);

    AppReadyTracker other(h.clock);
    // This lambda has no co_return, so it is a plain function that throws when called, before any
    // task exists. firstLaunchOfBuild passes the error on to its caller, unlike the sample path
    // above.
    other.setBuildIdSource([]() -> QCoro::Task<QString> { throw std::runtime_error("no package information"); });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             waitForOrThrow(other.firstLaunchOfBuild([&] { return h.prefs.get(); })));
}

void TestAppReadyTracker::packageBuildId_data() {
    QTest::addColumn<int>("answerAfterMs"); // -1: fails
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");
    QTest::newRow("at once") << 0 << "1.2.3" << "1.2.3+45";
    // The rows at 4999 and 5001 ms sit on either side of the five-second limit.
    QTest::newRow("within 5 s") << 4999 << "1.2.3" << "1.2.3+45";
    QTest::newRow("after 5 s") << 5001 << "1.2.3" << "unknown";
    QTest::newRow("fails") << -1 << "1.2.3" << "unknown";
    QTest::newRow("no version") << 0 << "" << "unknown";
}

void TestAppReadyTracker::packageBuildId() {
    QFETCH(int, answerAfterMs);
    QFETCH(QString, version);
    QFETCH(QString, expected);
    FakeClock clock;
    FakeScheduler scheduler(clock);
    PackageInfoReader reader = [&]() -> QCoro::Task<PackageInfo> {
        if (answerAfterMs < 0) throw std::runtime_error("no package information");
        co_await delay(scheduler, Millis(answerAfterMs));
        co_return PackageInfo{version, QStringLiteral("45")};
    };
    auto p = launch(vel::packageBuildId(reader, scheduler));
    // Ten seconds cover both the reader's delay and the limit, so whichever falls due first
    // decides: an answer at 4999 ms wins, one at 5001 ms comes too late.
    scheduler.advance(10s);
    QVERIFY(QTest::qWaitFor([&] { return p->done; }, test::kRealWaitMs));
    QCOMPARE(*p->value, expected);
}

// "unknown" is remembered like a real id, so a device that can never read its package information
// reports one cold launch and not one at each start.
void TestAppReadyTracker::unknownBuildTwiceIsNotCold() {
    auto prefs = PreferencesStore::inMemory();
    FakeClock clock;
    AppReadyTracker tracker(clock);
    auto unknown = buildId(QStringLiteral("unknown"));
    QCOMPARE(waitForOrThrow(tracker.firstLaunchOfBuild([&] { return prefs.get(); }, unknown)), true);
    QCOMPARE(waitForOrThrow(tracker.firstLaunchOfBuild([&] { return prefs.get(); }, unknown)), false);
}

VEL_TEST_MAIN_CORE(TestAppReadyTracker)
#include "tst_app_ready_tracker.moc"
