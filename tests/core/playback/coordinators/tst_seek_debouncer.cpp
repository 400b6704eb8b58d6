// The seek debouncer and the sleep timer, on a fake clock.
#include "core/playback/coordinators/seek_debouncer.h"
#include "core/playback/coordinators/sleep_timer_controller.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// A player reduced to values the test sets by hand. A seek is only recorded and does not move
// position, so a test that wants the player to arrive must change position itself. At 20 s of 100
// s the real fraction is 0.2.
struct FakePlayer {
    Micros position{20s};
    Micros duration{100s};
    QString itemId = QStringLiteral("A");
    QList<double> seeks;
    QList<double> commits;

    // The hooks keep a pointer to this player and read its fields at call time. The player must
    // stay in place and outlive the debouncer, so each test declares it first.
    SeekDebouncer::Hooks hooks() {
        return {.seek = [this](double f) { seeks.append(f); },
                .position = [this] { return position; },
                .duration = [this] { return duration; },
                .currentItemId = [this] { return itemId; },
                .onCommit = [this](double f) { commits.append(f); }};
    }
};

} // namespace

class TstSeekDebouncer : public QObject {
    Q_OBJECT

private slots:
    void burstOfSkipsSendsOneSeek() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        FakePlayer player;
        SeekDebouncer d(player.hooks(), scheduler);
        // Skips add up on the pending target, not on the unmoved position: 20 s plus three times
        // 10 s is 50 s of 100 s, so 0.5. Each skip also restarts the 250 ms wait, which the 100 ms
        // pauses never let run out.
        d.seekBy(10s);
        scheduler.advance(100ms);
        d.seekBy(10s);
        scheduler.advance(100ms);
        d.seekBy(10s);
        // The argument is the player's real fraction. While a target is pending, the target is
        // shown in its place.
        QCOMPARE(d.displayFraction(0.2), 0.5);
        QVERIFY(d.isSeeking()->value());
        // One millisecond short of the wait counted from the last skip, so nothing may have been
        // sent yet.
        scheduler.advance(249ms);
        QVERIFY(player.seeks.isEmpty());
        scheduler.advance(1ms);
        QCOMPARE(player.seeks, QList<double>{0.5});
        QCOMPARE(player.commits, QList<double>{0.5});
        QVERIFY(!d.isSeeking()->value());
    }

    void seekToClampsAndSanitises_data() {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("sent");
        // Comparisons with NaN are false, so plain clamping would let it through. It has to be
        // turned into 0 separately.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("above one") << 1.7 << 1.0;
        QTest::newRow("below zero") << -0.2 << 0.0;
        QTest::newRow("inside") << 0.25 << 0.25;
    }
    void seekToClampsAndSanitises() {
        QFETCH(double, requested);
        QFETCH(double, sent);
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        FakePlayer player;
        SeekDebouncer d(player.hooks(), scheduler);
        d.seekTo(requested);
        scheduler.advance(250ms);
        QCOMPARE(player.seeks, QList<double>{sent});
    }

    void holdsTargetUntilArrivalOrHoldTime() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        FakePlayer player;
        SeekDebouncer d(player.hooks(), scheduler);
        d.seekTo(0.8);
        scheduler.advance(250ms);
        // The seek has been sent but the player still reports its old place. Holding the target
        // keeps the shown position from jumping back to 0.2.
        QCOMPARE(d.displayFraction(0.2), 0.8);
        // One second short of the 80 s target is close enough to count as arrival, so the tick
        // releases the hold and the real fraction shows again.
        player.position = 79s;
        d.handlePositionTick();
        QCOMPARE(d.displayFraction(0.79), 0.79);

        // This time the player never gets there, so only the clock ends the hold: 0.1 is still
        // shown 1499 ms after sending and is given up at 1500 ms.
        d.seekTo(0.1);
        scheduler.advance(250ms);
        QCOMPARE(d.displayFraction(0.79), 0.1);
        scheduler.advance(1499ms);
        QCOMPARE(d.displayFraction(0.79), 0.1);
        scheduler.advance(1ms);
        QCOMPARE(d.displayFraction(0.79), 0.79);
    }

    void pendingSeekDroppedWhenItemChanges() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        FakePlayer player;
        SeekDebouncer d(player.hooks(), scheduler);
        d.seekTo(0.6);
        scheduler.advance(100ms);
        // The item changes 100 ms into the wait. Sending 0.6 now would move the new item instead
        // of the one the user was seeking in.
        player.itemId = QStringLiteral("B");
        d.handleControllerChanged();
        scheduler.advance(1s);
        QVERIFY(player.seeks.isEmpty());
        QVERIFY(!d.pendingFraction()->value().has_value());
    }

    void pendingSeekOfOldItemNotSentEvenWithoutNotification() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        FakePlayer player;
        SeekDebouncer d(player.hooks(), scheduler);
        d.seekTo(0.6);
        // No handleControllerChanged call follows, so the debouncer must itself compare the item
        // at send time with the one the request was made for.
        player.itemId = QStringLiteral("B");
        scheduler.advance(250ms);
        QVERIFY(player.seeks.isEmpty());
    }

    void disposeSendsLastRequest() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        FakePlayer player;
        SeekDebouncer d(player.hooks(), scheduler);
        d.seekTo(0.4);
        // Sends the waiting request at once instead of losing it with the timer. Afterwards the
        // pending observable is null and further requests are ignored.
        d.dispose();
        QCOMPARE(player.seeks, QList<double>{0.4});
        QVERIFY(d.pendingFraction() == nullptr);
        d.seekTo(0.9);
        scheduler.advance(1s);
        QCOMPARE(player.seeks.size(), 1);
    }

    void nothingWithoutDuration() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        FakePlayer player;
        player.duration = 0s;
        SeekDebouncer d(player.hooks(), scheduler);
        // A skip in seconds becomes a fraction by dividing by the duration, so with a duration of
        // zero it is dropped.
        d.seekBy(10s);
        scheduler.advance(1s);
        QVERIFY(player.seeks.isEmpty());
        QVERIFY(!playbackSeekByFraction(0s, 0s, 10s).has_value());
        // 95 s plus 10 s passes the end and is cut to 1.0; 5 s minus 10 s falls below the start
        // and is cut to 0.0.
        QCOMPARE(*playbackSeekByFraction(95s, 100s, 10s), 1.0);
        QCOMPARE(*playbackSeekByFraction(5s, 100s, -10s), 0.0);
    }

    void sleepTimerPausesAsTheUser() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        bool playing = true;
        int toggles = 0;
        int notifications = 0;
        SleepTimerController timer({.isPlaying = [&] { return playing; },
                                    .toggle = [&] { ++toggles; playing = !playing; },
                                    .notify = [&] { ++notifications; }},
                                   clock, scheduler);
        timer.start(15min);
        scheduler.advance(1min);
        // Restarting replaces the first timer: one task stays pending and the end is counted from
        // now, not from the first start.
        timer.start(30min);
        QCOMPARE(*timer.endsAt(), clock.now().addSecs(30 * 60));
        QCOMPARE(scheduler.pendingCount(), 1);
        // This stretch also covers the moment the first 15 minute timer would have fired, so zero
        // toggles shows that it is gone.
        scheduler.advance(30min - 1ms);
        QCOMPARE(toggles, 0);
        scheduler.advance(1ms);
        QCOMPARE(toggles, 1);
        QVERIFY(!playing);
        QVERIFY(!timer.isActive());
        // The chosen length is still readable after the timer has run out.
        QCOMPARE(*timer.duration(), Micros(30min));
        // One for each of the two starts and one for the expiry.
        QCOMPARE(notifications, 3);
    }

    void sleepTimerWhilePausedOnlyEnds() {
        test::FakeClock clock;
        test::FakeScheduler scheduler(clock);
        int toggles = 0;
        int notifications = 0;
        SleepTimerController timer(
            {.isPlaying = [] { return false; }, .toggle = [&] { ++toggles; }, .notify = [&] { ++notifications; }},
            clock, scheduler);
        timer.start(15min);
        // Toggling a paused player would start it, so on expiry the timer only ends.
        scheduler.advance(15min);
        QCOMPARE(toggles, 0);
        QVERIFY(!timer.isActive());
        timer.start(15min);
        timer.stopSilently();
        // Start, expiry and the second start make three; stopSilently adds none.
        QCOMPARE(notifications, 3);
        timer.start(15min);
        timer.cancel();
        // The new start and the cancel add one each, so unlike stopSilently, cancel does notify.
        QCOMPARE(notifications, 5);
        scheduler.advance(1h);
        QCOMPARE(toggles, 0);
    }
};

VEL_TEST_MAIN_CORE(TstSeekDebouncer)
#include "tst_seek_debouncer.moc"
