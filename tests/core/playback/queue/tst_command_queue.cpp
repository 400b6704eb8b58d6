/*
 * Drives the playback command queue through its rules: one command runs, at most one waits, and a
 * newer one takes the place of the waiting one. Commands are coroutines held at a gate that the
 * test opens by hand, and time moves only when the fake scheduler is advanced, so each
 * interleaving is exact. The usual step is to open a gate, call drain() and then look at the log
 * and the outcomes. An outcome is true for a command that ran, false for one that was replaced,
 * and an exception for one that failed or timed out.
 */
#include "core/playback/queue/playback_command_queue.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

#include <stdexcept>

using namespace vel;
using namespace std::chrono_literals;
using vel::test::FakeClock;
using vel::test::FakeScheduler;

namespace {

// Shared futures and tasks resume their waiters on later event-loop turns.
void drain() {
    // Several rounds, because a resumed coroutine may finish a future whose own waiter is resumed
    // by a further posted event.
    for (int i = 0; i < 10; ++i) QCoreApplication::sendPostedEvents();
}

// Name and gate are taken by value so that they live in the coroutine frame across the suspension.
// The log is a bare pointer and must outlive the command. ":start" is written before the first
// suspension, so it shows exactly when the queue began the command.
QCoro::Task<> step(QString name, SharedFuture<void> gate, QStringList *log) {
    *log << name + QStringLiteral(":start");
    co_await gate;
    *log << name + QStringLiteral(":end");
}

// With a closed gate this fails after suspending; with an opened one it fails during the first
// run. Either way the exception travels inside the task.
QCoro::Task<> failing(SharedFuture<void> gate) {
    co_await gate;
    throw std::runtime_error("load failed");
}

PlaybackCommandQueue::Command command(const QString &name, SharedFuture<void> gate, QStringList *log) {
    // The lambda is not a coroutine itself: it copies its captures into step(), so these commands
    // do not depend on how long the queue keeps the lambda.
    return [name, gate, log] { return step(name, gate, log); };
}

SharedFuture<void> opened() {
    // Copies of a SharedFuture share one state, so awaiting any copy of this finished one goes
    // straight on.
    SharedFuture<void> gate;
    gate.setValue();
    return gate;
}

std::shared_ptr<test::Pending<bool>> watch(const SharedFuture<bool> &outcome) {
    // Awaits the outcome in the background and records completion, value or error, so a test can
    // look at a command without blocking on it.
    return test::launch(outcome.get());
}

} // namespace

class TestCommandQueue : public QObject {
    Q_OBJECT
private slots:
    void idleQueueStartsAtOnce();
    void newerCommandReplacesTheWaitingOne();
    void hungCommandTimesOutAndTheWaitingOneStarts();
    void failingCommandKeepsTheQueueGoing_data();
    void failingCommandKeepsTheQueueGoing();
    void capturingLambdaOutlivesItsSuspension();
};

void TestCommandQueue::idleQueueStartsAtOnce() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    PlaybackCommandQueue queue(scheduler);
    QStringList log;

    SharedFuture<void> gate;
    auto slow = watch(queue.submit(command(QStringLiteral("a"), gate, &log)));
    // Checked before any drain(), so the command must have started inside submit().
    QCOMPARE(log, QStringList{QStringLiteral("a:start")});
    QVERIFY(queue.isBusy());

    gate.setValue();
    drain();
    QVERIFY(slow->done);
    QCOMPARE(slow->value, std::optional<bool>(true));
    QVERIFY(!queue.isBusy());
    // A finished command must take its time-out with it, or the timer would later fire against
    // whatever runs then.
    QCOMPARE(scheduler.pendingCount(), 0);

    // One that completes without suspending settles before submit returns and
    // leaves no time-out behind.
    auto quick = queue.submit(command(QStringLiteral("b"), opened(), &log));
    QVERIFY(quick.isDone());
    QVERIFY(!queue.isBusy());
    QCOMPARE(scheduler.pendingCount(), 0);
    auto quickOutcome = watch(quick);
    drain();
    QCOMPARE(quickOutcome->value, std::optional<bool>(true));
}

void TestCommandQueue::newerCommandReplacesTheWaitingOne() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    PlaybackCommandQueue queue(scheduler);
    QStringList log;
    SharedFuture<void> g1, g3;

    // c1 runs, c2 waits, and c3 pushes c2 out. The gate of c2 is already open, so had it been
    // started even briefly it would have left its lines in the log.
    auto c1 = watch(queue.submit(command(QStringLiteral("c1"), g1, &log)));
    auto c2 = watch(queue.submit(command(QStringLiteral("c2"), opened(), &log)));
    auto c3 = watch(queue.submit(command(QStringLiteral("c3"), g3, &log)));
    drain();
    QVERIFY(c2->done);
    QCOMPARE(c2->value, std::optional<bool>(false));
    QVERIFY(!c1->done && !c3->done);
    QCOMPARE(log, QStringList{QStringLiteral("c1:start")});

    g1.setValue();
    drain();
    QCOMPARE(c1->value, std::optional<bool>(true));
    QCOMPARE(log, (QStringList{QStringLiteral("c1:start"), QStringLiteral("c1:end"), QStringLiteral("c3:start")}));
    QVERIFY(queue.isBusy());

    g3.setValue();
    drain();
    QCOMPARE(c3->value, std::optional<bool>(true));
    QVERIFY(!log.contains(QStringLiteral("c2:start")));
    QVERIFY(!queue.isBusy());
}

void TestCommandQueue::hungCommandTimesOutAndTheWaitingOneStarts() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    PlaybackCommandQueue queue(scheduler);
    QStringList log;
    SharedFuture<void> hung, g2;

    auto c1 = watch(queue.submit(command(QStringLiteral("c1"), hung, &log)));
    auto c2 = watch(queue.submit(command(QStringLiteral("c2"), g2, &log)));

    // One millisecond short of the limit nothing may change; the further 1 ms below reaches it
    // exactly.
    scheduler.advance(PlaybackCommandQueue::kTimeout - 1ms);
    drain();
    QVERIFY(!c1->done);
    QCOMPARE(log, QStringList{QStringLiteral("c1:start")});

    scheduler.advance(1ms);
    drain();
    QVERIFY(c1->done);
    QVERIFY(c1->errorAs<PlaybackCommandTimeout>().has_value());
    // The waiting command starts although c1 is still suspended at its gate, so for a while two
    // command bodies are alive at once.
    QCOMPARE(log, (QStringList{QStringLiteral("c1:start"), QStringLiteral("c2:start")}));

    // Not cancelled: the overrun command finishes later, and its late end
    // neither settles anything twice nor frees the queue under c2.
    hung.setValue();
    drain();
    QVERIFY(log.contains(QStringLiteral("c1:end")));
    QVERIFY(queue.isBusy());
    QVERIFY(!c2->done);

    g2.setValue();
    drain();
    QCOMPARE(c2->value, std::optional<bool>(true));
    QVERIFY(!queue.isBusy());
    QCOMPARE(scheduler.pendingCount(), 0);
}

void TestCommandQueue::failingCommandKeepsTheQueueGoing_data() {
    QTest::addColumn<bool>("throwsBeforeTask");
    QTest::newRow("fails while running") << false;
    QTest::newRow("fails before giving a task") << true;
}

void TestCommandQueue::failingCommandKeepsTheQueueGoing() {
    QFETCH(bool, throwsBeforeTask);
    FakeClock clock;
    FakeScheduler scheduler(clock);
    PlaybackCommandQueue queue(scheduler);
    QStringList log;
    SharedFuture<void> g1;

    // The second command waits behind a first one, then fails.
    auto c1 = watch(queue.submit(command(QStringLiteral("c1"), g1, &log)));
    PlaybackCommandQueue::Command bad;
    // This lambda contains no co_ keyword, so it is an ordinary function that throws when called,
    // before a task exists. The other branch returns a task that carries the exception.
    if (throwsBeforeTask) bad = []() -> QCoro::Task<> { throw std::runtime_error("load failed"); };
    else bad = [] { return failing(opened()); };
    auto c2 = watch(queue.submit(bad));
    g1.setValue();
    drain();
    QVERIFY(c2->done);
    const auto error = c2->errorAs<std::runtime_error>();
    QVERIFY(error.has_value());
    // The original exception reaches the submitter with its message intact.
    QCOMPARE(QString::fromUtf8(error->what()), QStringLiteral("load failed"));
    QVERIFY(!queue.isBusy());

    // And a failing command with another waiting behind it hands over.
    SharedFuture<void> g4;
    auto c4 = watch(queue.submit([g4] { return failing(g4); }));
    auto c5 = watch(queue.submit(command(QStringLiteral("c5"), opened(), &log)));
    g4.setValue();
    drain();
    QVERIFY(c4->errorAs<std::runtime_error>().has_value());
    QCOMPARE(c5->value, std::optional<bool>(true));
    QVERIFY(log.contains(QStringLiteral("c5:end")));
    QVERIFY(!queue.isBusy());
}

void TestCommandQueue::capturingLambdaOutlivesItsSuspension() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    PlaybackCommandQueue queue(scheduler);
    SharedFuture<void> gate;
    auto token = std::make_shared<QString>(QStringLiteral("item-7"));
    std::weak_ptr<QString> alive = token;
    QString seen;

    // Here the lambda is the coroutine, and its captures live in the closure object, not in the
    // coroutine frame. The queue must keep the command alive until its task ends, or the read of
    // token after the suspension would touch a destroyed object.
    auto outcome = watch(queue.submit([token = std::move(token), gate, &seen]() -> QCoro::Task<> {
        co_await gate;
        seen = *token; // a capture, read after the suspension
    }));
    drain();
    // The test gave its own pointer away, so the weak pointer shows whether the queue still holds
    // the command.
    QVERIFY(!alive.expired());
    gate.setValue();
    drain();
    QCOMPARE(seen, QStringLiteral("item-7"));
    QCOMPARE(outcome->value, std::optional<bool>(true));
    // Once the task has ended the queue lets go of the command, and its captures with it.
    QVERIFY(alive.expired());
}

VEL_TEST_MAIN_CORE(TestCommandQueue)
#include "tst_command_queue.moc"
