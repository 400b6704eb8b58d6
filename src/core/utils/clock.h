#pragma once
// Time as a dependency. Components take a Clock and a Scheduler instead of
// reading the system clock or starting QTimers, so tests can run 25 s, 7 days
// or 90 days of behaviour in no time with the fake pair from tests/support.

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace vel {

using Millis = std::chrono::milliseconds;
using Micros = std::chrono::microseconds;

// An instant on the wall clock as microseconds since the Unix epoch. Ages and
// validity windows are measured between instants, so a time-zone or
// daylight-saving change never makes something older or younger.
using EpochMicros = std::chrono::sys_time<Micros>;

inline EpochMicros epochMicrosOf(const QDateTime &when) {
    return EpochMicros(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time in UTC.
    virtual QDateTime now() const = 0;
    // Monotonic time since an arbitrary start; never goes back.
    virtual Micros monotonic() const = 0;
};

// A scheduled callback that can be cancelled. Copies share the same timer.
class TimerHandle {
public:
    struct State {
        bool active = true;
        std::function<void()> cancelHook;
    };
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    void cancel();
    bool isActive() const { return m_state && m_state->active; }

private:
    std::shared_ptr<State> m_state;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `callback` once after `delay` on the event loop.
    virtual TimerHandle singleShot(Millis delay, std::function<void()> callback) = 0;
    // Runs `callback` every `interval` until cancelled.
    virtual TimerHandle periodic(Millis interval, std::function<void()> callback) = 0;
};

// The real clock and the QTimer-backed scheduler.
Clock &systemClock();
Scheduler &systemScheduler();
// Single-shot callbacks of the system scheduler neither run nor cancelled
// yet: the real waits still under way (a pause, a latency), which a test
// harness lets end before its application object goes.
int systemSchedulerPendingSingleShots();

// Suspends the calling coroutine for `delay` on `scheduler`.
struct DelayAwaiter {
    Scheduler &scheduler;
    Millis delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        scheduler.singleShot(delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

inline DelayAwaiter delay(Scheduler &scheduler, Millis duration) {
    return DelayAwaiter{scheduler, duration};
}

namespace detail {
// Runs a scheduled callback; an escaping exception is printed, never rethrown
// into the event loop.
void runGuarded(const std::function<void()> &callback);
} // namespace detail

} // namespace vel
