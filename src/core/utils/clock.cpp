/*
 * Supplies real time and Qt timers behind the Clock and Scheduler interfaces. Both scheduling
 * calls go through start, which ties a heap-allocated QTimer to a shared state: the timeout checks
 * that state before running the callback, and TimerHandle::cancel clears it and then runs the hook
 * that stops the timer. A counter follows single shots until they fire or are cancelled.
 */
#include "core/utils/clock.h"

#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace vel {

void TimerHandle::cancel() {
    if (!m_state || !m_state->active) return;
    // Cleared before the hook runs, so a second cancel, through this handle or a copy, returns
    // above and the pending count drops only once.
    m_state->active = false;
    if (auto hook = std::move(m_state->cancelHook)) hook();
}

namespace detail {
void runGuarded(const std::function<void()> &callback) {
    try {
        callback();
    } catch (...) {
        printWithPrefix(QStringLiteral("[scheduler] callback failed: "), describeException(std::current_exception()));
    }
}
} // namespace detail

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    Micros monotonic() const override { return Micros(m_elapsed.nsecsElapsed() / 1000); }

private:
    QElapsedTimer m_elapsed;
};

class QtScheduler final : public Scheduler {
public:
    static inline std::atomic<int> pendingSingleShots{0};

    TimerHandle singleShot(Millis delay, std::function<void()> callback) override {
        return start(delay, std::move(callback), true);
    }
    TimerHandle periodic(Millis interval, std::function<void()> callback) override {
        return start(interval, std::move(callback), false);
    }

private:
    static TimerHandle start(Millis interval, std::function<void()> callback, bool once) {
        auto state = std::make_shared<TimerHandle::State>();
        auto *timer = new QTimer();
        timer->setSingleShot(once);
        timer->setTimerType(Qt::PreciseTimer);
        // A negative interval is raised to 0, so -5 ms behaves like no delay.
        timer->setInterval(std::max<Millis::rep>(0, interval.count()));
        QPointer<QTimer> guard(timer);
        if (once) ++pendingSingleShots;
        // The timer keeps the state alive, so a dropped handle does not drop the callback.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, s = state, once, callback = std::move(callback)] {
            if (!s->active) return;
            if (once) {
                // Marked inactive before the callback runs, so a cancel() made from inside it does
                // nothing and cannot lower the count again.
                s->active = false;
                s->cancelHook = nullptr;
                --pendingSingleShots;
                // Deletion is left to the event loop: the timer is still emitting, and its
                // connection owns the callback run below.
                timer->deleteLater();
            }
            detail::runGuarded(callback);
        });
        // The hook holds the timer weakly; the QPointer turns null if the timer is destroyed
        // first.
        state->cancelHook = [guard, once] {
            if (once) --pendingSingleShots;
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        };
        timer->start();
        return TimerHandle(state);
    }
};

} // namespace

Clock &systemClock() {
    static SystemClock clock;
    return clock;
}

Scheduler &systemScheduler() {
    static QtScheduler scheduler;
    return scheduler;
}

int systemSchedulerPendingSingleShots() {
    return QtScheduler::pendingSingleShots.load();
}

} // namespace vel
