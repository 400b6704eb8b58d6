#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/logging.h"
#include "core/utils/shared_future.h"
#include "support/fake_clock.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {
QCoro::Task<int> valueAfter(Scheduler &s, Millis d, int v) {
    co_await delay(s, d);
    co_return v;
}
QCoro::Task<int> failAfter(Scheduler &s, Millis d) {
    co_await delay(s, d);
    throw std::runtime_error("boom");
}
} // namespace

class TestAsync : public QObject {
    Q_OBJECT
private slots:
    void sharedFutureOneLoadManyWaiters();
    void sharedFutureFailureReachesEveryWaiter();
    void sharedFutureResumesWaitersOnLaterTurn();
    void fireAndForgetPrintsFailureWithPrefix();
    void waitForOrThrowRethrows();
    void fakeSchedulerRunsInTimeOrder();
    void fakeSchedulerPeriodicAndCancel();
    void fakeSchedulerLongSpansWithoutSleeping();
    void systemSchedulerDelay();
};

void TestAsync::sharedFutureOneLoadManyWaiters() {
    test::FakeClock clock;
    test::FakeScheduler sched(clock);
    int loads = 0;
    auto load = [&]() -> QCoro::Task<QStringList> {
        ++loads;
        co_await delay(sched, 100ms);
        co_return QStringList{QStringLiteral("a")};
    };
    auto future = SharedFuture<QStringList>::start(load());
    QStringList got1, got2;
    auto waiter = [](SharedFuture<QStringList> f, QStringList &out) -> QCoro::Task<> { out = co_await f; };
    waiter(future, got1);
    waiter(future, got2);
    QVERIFY(!future.isDone());
    sched.advance(100ms);
    QVERIFY(future.isDone());
    QTRY_COMPARE(got1, QStringList{QStringLiteral("a")});
    QTRY_COMPARE(got2, QStringList{QStringLiteral("a")});
    QCOMPARE(loads, 1);
    // Each waiter holds its own copy.
    got1.append(QStringLiteral("changed"));
    QCOMPARE(got2.size(), 1);
    // A late waiter gets the value at once.
    QCOMPARE(test::waitForOrThrow(future.get()), QStringList{QStringLiteral("a")});
}

void TestAsync::sharedFutureFailureReachesEveryWaiter() {
    test::FakeClock clock;
    test::FakeScheduler sched(clock);
    auto future = SharedFuture<int>::start(failAfter(sched, 10ms));
    int failures = 0;
    auto waiter = [](SharedFuture<int> f, int &failed) -> QCoro::Task<> {
        try {
            (void)co_await f;
        } catch (const std::runtime_error &) {
            ++failed;
        }
    };
    waiter(future, failures);
    waiter(future, failures);
    sched.advance(10ms);
    QTRY_COMPARE(failures, 2);
    QVERIFY(future.hasFailed());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::waitForOrThrow(future.get()));
}

void TestAsync::sharedFutureResumesWaitersOnLaterTurn() {
    SharedFuture<void> future;
    bool resumed = false;
    auto waiter = [](SharedFuture<void> f, bool &flag) -> QCoro::Task<> {
        co_await f;
        flag = true;
    };
    waiter(future, resumed);
    future.setValue();
    // Completing must not run the waiter inside the completer.
    QVERIFY(!resumed);
    QTRY_VERIFY(resumed);
}

void TestAsync::fireAndForgetPrintsFailureWithPrefix() {
    QStringList lines;
    setPrintSink([&](const QString &l) { lines << l; });
    test::FakeClock clock;
    test::FakeScheduler sched(clock);
    fireAndForget(failAfter(sched, 5ms), QStringLiteral("history post failed: "));
    fireAndForget(valueAfter(sched, 5ms, 3), QStringLiteral("unused: "));
    sched.advance(5ms);
    setPrintSink(nullptr);
    QCOMPARE(lines, QStringList{QStringLiteral("history post failed: boom")});
}

void TestAsync::waitForOrThrowRethrows() {
    test::FakeClock clock;
    test::FakeScheduler sched(clock);
    QTimer::singleShot(0, [&] { sched.advance(1s); });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::waitForOrThrow(failAfter(sched, 1s)));
    QTimer::singleShot(0, [&] { sched.advance(1s); });
    QCOMPARE(test::waitForOrThrow(valueAfter(sched, 1s, 7)), 7);
}

void TestAsync::fakeSchedulerRunsInTimeOrder() {
    test::FakeClock clock;
    test::FakeScheduler sched(clock);
    QList<std::pair<int, qint64>> fired;
    auto at = [&](int id) { return [&, id] { fired.append({id, clock.monotonic().count() / 1000}); }; };
    sched.singleShot(300ms, at(3));
    sched.singleShot(100ms, at(1));
    sched.singleShot(100ms, at(2)); // same due time: insertion order
    sched.singleShot(0ms, [&] { sched.singleShot(50ms, at(4)); });
    sched.advance(250ms);
    QCOMPARE(fired, (QList<std::pair<int, qint64>>{{4, 50}, {1, 100}, {2, 100}}));
    QCOMPARE(clock.monotonic(), Micros(250ms));
    sched.advance(50ms);
    QCOMPARE(fired.last(), (std::pair<int, qint64>{3, 300}));
    QCOMPARE(sched.pendingCount(), 0);
}

void TestAsync::fakeSchedulerPeriodicAndCancel() {
    test::FakeClock clock;
    test::FakeScheduler sched(clock);
    int ticks = 0;
    TimerHandle h = sched.periodic(10s, [&] { ++ticks; });
    sched.advance(35s);
    QCOMPARE(ticks, 3);
    h.cancel();
    QVERIFY(!h.isActive());
    sched.advance(60s);
    QCOMPARE(ticks, 3);
    // A callback that throws does not stop the others.
    int after = 0;
    sched.singleShot(1s, [] { throw std::runtime_error("x"); });
    sched.singleShot(2s, [&] { ++after; });
    setPrintSink([](const QString &) {});
    sched.advance(2s);
    setPrintSink(nullptr);
    QCOMPARE(after, 1);
}

void TestAsync::fakeSchedulerLongSpansWithoutSleeping() {
    test::FakeClock clock;
    test::FakeScheduler sched(clock);
    const QDateTime start = clock.now();
    QElapsedTimer real;
    real.start();
    int days = 0;
    sched.periodic(Millis(24h), [&] { ++days; });
    sched.advance(Millis(24h * 90));
    QCOMPARE(days, 90);
    QCOMPARE(start.daysTo(clock.now()), 90);
    QVERIFY(real.elapsed() < 1000);
}

void TestAsync::systemSchedulerDelay() {
    QElapsedTimer t;
    t.start();
    QCOMPARE(test::waitForOrThrow(valueAfter(systemScheduler(), 20ms, 5)), 5);
    QVERIFY(t.elapsed() >= 15);
    bool ran = false;
    TimerHandle h = systemScheduler().singleShot(10ms, [&] { ran = true; });
    h.cancel();
    QTest::qWait(30);
    QVERIFY(!ran);
}

VEL_TEST_MAIN_CORE(TestAsync)
#include "tst_async.moc"
