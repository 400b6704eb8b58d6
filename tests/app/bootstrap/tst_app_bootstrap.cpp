#include "app/bootstrap/app_bootstrap.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QTest>

#include <stdexcept>

using namespace vel;
using vel::test::FakeClock;
using vel::test::FakeScheduler;

namespace {

struct Rig {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    int marks = 0;
    std::unique_ptr<AppBootstrap> boot;

    // `wiringTakes` of fake time, then done or failing.
    Rig(Millis wiringTakes, bool wiringFails) {
        AppBootstrap::Dependencies deps;
        deps.scheduler = &scheduler;
        deps.markSplashEnd = [this] { ++marks; };
        deps.wiring = [this, wiringTakes, wiringFails]() -> QCoro::Task<> {
            if (wiringTakes.count() > 0) co_await delay(scheduler, wiringTakes);
            if (wiringFails) throw std::runtime_error("wiring broke");
        };
        boot = std::make_unique<AppBootstrap>(deps);
    }

    Millis now() const { return std::chrono::duration_cast<Millis>(clock.monotonic()); }

    // Moves fake time to `at` (from the start), letting queued resumptions run.
    void until(Millis at) {
        while (now() < at) {
            const Millis step = std::min(Millis(50), at - now());
            scheduler.advance(step);
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

} // namespace

class TestAppBootstrap : public QObject {
    Q_OBJECT

private slots:
    // Ready at 5 s, wiring done at 5.2 s: the gate stays until 6.7 s.
    void theSplashFloorCountsFromReadiness() {
        Rig rig(Millis(200), false);
        rig.until(Millis(5000));
        rig.boot->onBootstrapChanged(false);
        QVERIFY(!rig.boot->booting());
        rig.boot->onBootstrapChanged(true);
        QVERIFY(rig.boot->booting());
        rig.until(Millis(6650));
        QVERIFY(!rig.boot->booted());
        QCOMPARE(rig.marks, 0);
        rig.until(Millis(6750));
        QVERIFY(rig.boot->booted());
        QCOMPARE(rig.marks, 1);
        // A later ready publication boots nothing again.
        rig.boot->onBootstrapChanged(true);
        rig.until(Millis(9000));
        QCOMPARE(rig.marks, 1);
    }

    void aFailingWiringStillOpensTheAppAfterTheFloor() {
        Rig rig(Millis(0), true);
        rig.boot->onBootstrapChanged(true);
        rig.until(Millis(1650));
        QVERIFY(!rig.boot->booted());
        rig.until(Millis(1750));
        QVERIFY(rig.boot->booted());
        QCOMPARE(rig.marks, 1);
    }

    void aWiringSlowerThanTheFloorIsWaitedFor() {
        Rig rig(Millis(3000), false);
        rig.boot->onBootstrapChanged(true);
        rig.until(Millis(2950));
        QVERIFY(!rig.boot->booted());
        rig.until(Millis(3050));
        QVERIFY(rig.boot->booted());
    }

    void disposedDuringTheWiringMarksNothing() {
        Rig rig(Millis(2000), false);
        rig.boot->onBootstrapChanged(true);
        rig.until(Millis(500));
        rig.boot.reset();
        rig.until(Millis(4000));
        QCOMPARE(rig.marks, 0);
    }
};

VEL_TEST_MAIN_CORE(TestAppBootstrap)
#include "tst_app_bootstrap.moc"
