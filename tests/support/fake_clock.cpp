/*
 * Runs timers against a clock moved by hand. Both kinds go through add() into a map sorted by due
 * time, then by sequence number, and advance() works from its front. A handle made inactive leaves
 * its entry queued, so the readers skip such entries.
 */
#include "support/fake_clock.h"

namespace vel::test {

TimerHandle FakeScheduler::singleShot(Millis delay, std::function<void()> callback) {
    return add(delay, std::move(callback), false);
}

TimerHandle FakeScheduler::periodic(Millis interval, std::function<void()> callback) {
    return add(interval, std::move(callback), true);
}

TimerHandle FakeScheduler::add(Millis delay, std::function<void()> callback, bool periodic) {
    auto state = std::make_shared<TimerHandle::State>();
    const auto due = m_clock.monotonic() + std::max(Millis(0), delay);
    const auto key = std::make_pair(due.count(), m_seq++);
    // The 1 ms minimum lets advance() end: periodic(0) is due now, then 1 ms later.
    m_queue.emplace(key, Entry{state, std::move(callback), std::max(Millis(1), delay), periodic});
    return TimerHandle(state);
}

void FakeScheduler::advance(Millis d) {
    const Micros target = m_clock.monotonic() + d;
    while (true) {
        auto it = m_queue.begin();
        while (it != m_queue.end() && !it->second.state->active) it = m_queue.erase(it);
        if (it == m_queue.end() || it->first.first > target.count()) break;
        Entry entry = std::move(it->second);
        const Micros due(it->first.first);
        m_queue.erase(it);
        // Never sets the clock back for an overdue timer.
        if (due > m_clock.monotonic()) m_clock.set(due);
        if (entry.periodic) {
            // Counted from the due time and queued before the callback, which can therefore cancel
            // the next run.
            m_queue.emplace(std::make_pair((due + entry.interval).count(), m_seq++), entry);
        } else {
            entry.state->active = false;
        }
        vel::detail::runGuarded(entry.callback);
    }
    // A callback may have moved the clock past the target already.
    if (target > m_clock.monotonic()) m_clock.set(target);
}

std::optional<Millis> FakeScheduler::nextDueIn() const {
    for (const auto &[key, e] : m_queue) {
        if (!e.state->active) continue;
        const auto left = Micros(key.first) - m_clock.monotonic();
        return std::chrono::duration_cast<Millis>(std::max(Micros(0), left));
    }
    return std::nullopt;
}

bool FakeScheduler::advanceToNext() {
    const auto next = nextDueIn();
    if (!next) return false;
    advance(*next);
    return true;
}

int FakeScheduler::pendingCount() const {
    int n = 0;
    for (const auto &[key, e] : m_queue)
        if (e.state->active) ++n;
    return n;
}

} // namespace vel::test
