// The simulated engine: its 250 ms clock on the fake scheduler.
#include "core/playback/simulated_engine.h"
#include "support/fake_clock.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

namespace {
// The tests vary only the length, which is the limit that load and seek clamp to.
MediaSource sourceOf(Micros duration) {
    return MediaSource(QUrl(QStringLiteral("https://media.example/a.m4a")), std::nullopt, duration);
}
} // namespace

// Time moves only when a test calls advance on the fake scheduler, so positions and tick counts
// can be compared exactly, without real waiting.
class TstSimulatedEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FakeClock> clock;
    // The scheduler is built on the clock and the engine on the scheduler, so the members are
    // declared in that order and destroyed in reverse.
    std::unique_ptr<test::FakeScheduler> scheduler;
    std::unique_ptr<SimulatedEngine> engine;

private slots:
    // Qt Test calls this before each test and again before each data row, so no speed, position or
    // pending tick carries over.
    void init() {
        clock = std::make_unique<test::FakeClock>();
        scheduler = std::make_unique<test::FakeScheduler>(*clock);
        engine = std::make_unique<SimulatedEngine>(*scheduler);
    }
    // The engine goes first, while the scheduler it was given still exists.
    void cleanup() {
        engine.reset();
        scheduler.reset();
        clock.reset();
    }

    void initialValues() {
        QCOMPARE(engine->positionListenable().value(), Micros(0));
        QCOMPARE(engine->durationListenable().value(), Micros(0));
        QCOMPARE(engine->bufferingListenable().value(), false);
        QCOMPARE(engine->speedListenable().value(), 1.0);
        QCOMPARE(engine->volumeListenable().value(), 1.0);
    }

    void ticksEvery250msOnTheScheduler() {
        QSignalSpy completed(engine.get(), &PlaybackEngine::completedStream);
        // Both spies are set up before load, so a position signal from load itself would be
        // counted too.
        QSignalSpy moved(&engine->positionListenable(), &ListenableBase::changed);
        test::waitForOrThrow(engine->load(sourceOf(1s), 0s));
        test::waitForOrThrow(engine->play());
        QCOMPARE(scheduler->nextDueIn(), std::optional<Millis>(250ms));
        // One millisecond short of the tick, the position must not have moved: it advances in
        // whole ticks and is not interpolated.
        scheduler->advance(249ms);
        QCOMPARE(engine->positionListenable().value(), Micros(0));
        scheduler->advance(1ms);
        QCOMPARE(engine->positionListenable().value(), Micros(250ms));
        // One advance may cover several ticks. Here two run, taking the position from 250 to 750
        // ms.
        scheduler->advance(500ms);
        QCOMPARE(engine->positionListenable().value(), Micros(750ms));
        QCOMPARE(completed.size(), 0);
        scheduler->advance(250ms);
        QCOMPARE(engine->positionListenable().value(), Micros(1s));
        QCOMPARE(completed.size(), 1);
        // One signal for each of 250, 500, 750 and 1000 ms. Loading at 0 leaves the position as it
        // was and adds none.
        QCOMPARE(moved.size(), 4);
        QVERIFY(!engine->isTicking());
        // Reaching the end must also cancel the ticking, or the scheduler would keep work for a
        // finished track.
        QCOMPARE(scheduler->pendingCount(), 0);
    }

    // A tick adds 250 ms times the rate. For a 1 s source, rate 2 adds 500 ms and needs 2 ticks,
    // and rate 0.5 adds 125 ms and needs 8.
    void speed_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("ticksToEnd"); // -1: never
        QTest::newRow("double") << 2.0 << 2;
        QTest::newRow("half") << 0.5 << 8;
        QTest::newRow("stopped") << 0.0 << -1;
    }
    void speed() {
        QFETCH(double, rate);
        QFETCH(int, ticksToEnd);
        QSignalSpy completed(engine.get(), &PlaybackEngine::completedStream);
        // The speed is set before load, so this also shows that loading does not reset it.
        engine->setSpeed(rate);
        QCOMPARE(engine->speedListenable().value(), rate);
        test::waitForOrThrow(engine->load(sourceOf(1s), 0s));
        test::waitForOrThrow(engine->play());
        if (ticksToEnd < 0) {
            scheduler->advance(60s);
            QCOMPARE(engine->positionListenable().value(), Micros(0));
            QCOMPARE(completed.size(), 0);
            return;
        }
        // Stop one tick before the end. At half speed that is 250 * 7 = 1750 ms of clock time and
        // a position of 875 ms.
        scheduler->advance(Millis(250 * (ticksToEnd - 1)));
        QCOMPARE(completed.size(), 0);
        scheduler->advance(250ms);
        QCOMPARE(completed.size(), 1);
    }

    void zeroDurationNeverPlays() {
        QSignalSpy completed(engine.get(), &PlaybackEngine::completedStream);
        test::waitForOrThrow(engine->load(sourceOf(0s), 0s));
        test::waitForOrThrow(engine->play());
        // With no length there is nothing to tick through: play schedules no work, so completion
        // is not reported either.
        QCOMPARE(scheduler->pendingCount(), 0);
        scheduler->advance(10s);
        QCOMPARE(completed.size(), 0);
    }

    // The start is held between 0 and the duration: 5000 becomes 1000 and -300 becomes 0.
    void loadClampsTheStart_data() {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("expectedMs");
        QTest::newRow("inside") << qint64(400) << qint64(400);
        QTest::newRow("beyond") << qint64(5000) << qint64(1000);
        QTest::newRow("negative") << qint64(-300) << qint64(0);
    }
    void loadClampsTheStart() {
        QFETCH(qint64, startMs);
        QFETCH(qint64, expectedMs);
        test::waitForOrThrow(engine->load(sourceOf(1s), Millis(startMs)));
        QCOMPARE(engine->durationListenable().value(), Micros(1s));
        QCOMPARE(engine->positionListenable().value(), Micros(Millis(expectedMs)));
    }

    void seekWhileTickingGoesOnFromThere() {
        test::waitForOrThrow(engine->load(sourceOf(10s), 0s));
        test::waitForOrThrow(engine->play());
        scheduler->advance(500ms);
        // The seek lands right on a tick boundary, so the next tick is a full 250 ms away and
        // gives 6250 ms.
        test::waitForOrThrow(engine->seek(6s));
        QCOMPARE(engine->positionListenable().value(), Micros(6s));
        scheduler->advance(250ms);
        QCOMPARE(engine->positionListenable().value(), Micros(6250ms));
        // A seek past the end is held to the 10 s duration.
        test::waitForOrThrow(engine->seek(20s));
        QCOMPARE(engine->positionListenable().value(), Micros(10s));
    }

    void pauseAndLoadStopTheClock() {
        test::waitForOrThrow(engine->load(sourceOf(10s), 0s));
        test::waitForOrThrow(engine->play());
        scheduler->advance(250ms);
        test::waitForOrThrow(engine->pause());
        QCOMPARE(scheduler->pendingCount(), 0);
        scheduler->advance(5s);
        QCOMPARE(engine->positionListenable().value(), Micros(250ms));
        // Playing again first makes the last check meaningful: it is the new load that stops the
        // ticking, and it does not resume by itself.
        test::waitForOrThrow(engine->play());
        test::waitForOrThrow(engine->load(sourceOf(3s), 1s));
        QVERIFY(!engine->isTicking());
    }

    void playAtTheEndCompletesAgain() {
        QSignalSpy completed(engine.get(), &PlaybackEngine::completedStream);
        // The start equals the duration, so the first tick after each play reports the end again.
        test::waitForOrThrow(engine->load(sourceOf(2s), 2s));
        test::waitForOrThrow(engine->play());
        scheduler->advance(250ms);
        QCOMPARE(completed.size(), 1);
        test::waitForOrThrow(engine->play());
        scheduler->advance(250ms);
        QCOMPARE(completed.size(), 2);
    }

    void volumeIsClampedAndNotifiesOnChange() {
        QSignalSpy changed(&engine->volumeListenable(), &ListenableBase::changed);
        engine->setVolume(1.5);
        QCOMPARE(engine->volumeListenable().value(), 1.0);
        QCOMPARE(changed.size(), 0); // still 1.0
        engine->setVolume(-2);
        // The value moves from 1.0 to 0.0, which is the first signal. Going to 0.3 is the second,
        // and repeating 0.3 adds none.
        QCOMPARE(engine->volumeListenable().value(), 0.0);
        engine->setVolume(0.3);
        engine->setVolume(0.3);
        QCOMPARE(changed.size(), 2);
    }

    // No state is compared here. The test passes if setting text, clearing it with nullopt and
    // setting an address each finish.
    void subtitlesComplete() {
        test::waitForOrThrow(engine->setSubtitle(QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\nHi\n")));
        test::waitForOrThrow(engine->setSubtitle(std::nullopt));
        test::waitForOrThrow(engine->setSubtitleUri(QUrl(QStringLiteral("https://media.example/a.vtt")), std::nullopt));
    }
};

VEL_TEST_MAIN_CORE(TstSimulatedEngine)
#include "tst_simulated_engine.moc"
