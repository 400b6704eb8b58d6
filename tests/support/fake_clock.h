#pragma once
// A clock and scheduler that move only when a test says so. advance() runs
// every timer that falls due, in time order, with the clock set to each
// timer's due time while it runs.

#include "core/utils/clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

namespace vel::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()))
        : m_start(std::move(start)) {}
    QDateTime now() const override { return m_start.addMSecs(m_elapsed.count() / 1000); }
    Micros monotonic() const override { return m_elapsed; }
    void set(Micros elapsed) { m_elapsed = elapsed; }
    void advanceBy(Micros d) { m_elapsed += d; }
    // Moves the wall clock alone (a user changing the system time).
    void shiftWall(Millis d) { m_start = m_start.addMSecs(d.count()); }

private:
    QDateTime m_start;
    Micros m_elapsed{0};
};

class FakeScheduler final : public Scheduler {
public:
    explicit FakeScheduler(FakeClock &clock) : m_clock(clock) {}
    TimerHandle singleShot(Millis delay, std::function<void()> callback) override;
    TimerHandle periodic(Millis interval, std::function<void()> callback) override;

    // Moves time forward by `d`, running what falls due.
    void advance(Millis d);
    // Runs what is due now (timers of zero delay).
    void runDue() { advance(Millis(0)); }
    int pendingCount() const;
    // Time until the next active timer falls due; nothing when none is pending.
    std::optional<Millis> nextDueIn() const;
    // Advances to the next timer and runs it (and any due at the same time).
    bool advanceToNext();
    FakeClock &clock() { return m_clock; }

private:
    struct Entry {
        std::shared_ptr<TimerHandle::State> state;
        std::function<void()> callback;
        Millis interval{0};
        bool periodic = false;
    };
    TimerHandle add(Millis delay, std::function<void()> callback, bool periodic);

    FakeClock &m_clock;
    std::uint64_t m_seq = 0;
    std::map<std::pair<Micros::rep, std::uint64_t>, Entry> m_queue;
};

} // namespace vel::test
