/*
 * Runs one self-renewing single-shot timer: each tick takes a sample, compares it with the
 * previous one and either schedules the next tick or ends the run. Three bad windows in a row end
 * it through onStruggling, three empty samples in a row through onInert; ten good ones report
 * onHealthy once and sampling goes on. Hooks may call back into the monitor, so tick checks the
 * generation and flags again after calling them.
 */
#include "core/playback/decode/decode_health_monitor.h"

namespace vel {

DecodeHealthMonitor::DecodeHealthMonitor(Hooks hooks, Scheduler &scheduler)
    : m_hooks(std::move(hooks)), m_scheduler(scheduler) {}

DecodeHealthMonitor::~DecodeHealthMonitor() {
    m_life.end();
    m_timer.cancel();
}

void DecodeHealthMonitor::start() {
    stop();
    ++m_generation;
    m_activeTime = Micros(0);
    m_healthyReported = false;
    m_running = true;
    schedule(kEarlyInterval);
}

void DecodeHealthMonitor::stop() {
    m_timer.cancel();
    m_timer = TimerHandle();
    m_running = false;
    m_parked = false;
    m_emptyStreak = 0;
    resetWindow();
}

void DecodeHealthMonitor::wake() {
    // Only a parked run is resumed, so repeated calls cannot push back a tick that is already due.
    if (!m_running || !m_parked || !m_hooks.isActive()) return;
    m_parked = false;
    schedule(nextInterval());
}

void DecodeHealthMonitor::resetWindow() {
    m_lastSample.reset();
    m_badStreak = 0;
    m_goodStreak = 0;
}

Millis DecodeHealthMonitor::nextInterval() const {
    // Same as at least 30 s: the fifteenth 2 s tick brings the active time to 30 s and already
    // schedules 15 s.
    return m_activeTime > kEarlyPhase - Micros(1) ? kLateInterval : kEarlyInterval;
}

void DecodeHealthMonitor::schedule(Millis interval) {
    m_timer.cancel();
    const int generation = m_generation;
    const LifeWatch alive = m_life.watch();
    m_timer = m_scheduler.singleShot(interval, [this, alive, interval, generation] {
        if (!alive) return;
        tick(interval, generation);
    });
}

void DecodeHealthMonitor::park() {
    resetWindow();
    m_timer.cancel();
    m_timer = TimerHandle();
    m_parked = true;
}

void DecodeHealthMonitor::tick(Millis interval, int generation) {
    if (generation != m_generation || !m_running) return;
    if (!m_hooks.isActive()) {
        park();
        return;
    }
    m_activeTime += interval;
    const Millis next = nextInterval();
    DecodeStatsSample sample;
    try {
        if (m_hooks.read) sample = m_hooks.read();
    } catch (...) {
        sample = {};
    }
    if (generation != m_generation || !m_running || m_parked) return;
    if (!m_hooks.isActive()) {
        park();
        return;
    }
    if (sample.isEmpty()) {
        ++m_emptyStreak;
        if (m_emptyStreak < kEmptySamples) {
            schedule(next);
        } else {
            stop();
            // The run is stopped before the hook, which may therefore start a new one.
            if (m_hooks.onInert) m_hooks.onInert();
        }
        return;
    }
    m_emptyStreak = 0;
    const std::optional<DecodeStatsSample> previous = m_lastSample;
    m_lastSample = sample;
    // The first sample after a reset is only a baseline, so three bad windows take four samples, 8
    // s at the early interval.
    if (previous) {
        if (isBadWindow(previous, sample, interval)) {
            ++m_badStreak;
            m_goodStreak = 0;
        } else {
            m_badStreak = 0;
            ++m_goodStreak;
        }
    }
    if (m_badStreak >= kBadWindows) {
        stop();
        if (m_hooks.onStruggling) m_hooks.onStruggling(sample);
        return;
    }
    if (m_goodStreak >= kGoodWindows && !m_healthyReported) {
        m_healthyReported = true;
        if (m_hooks.onHealthy) m_hooks.onHealthy();
        if (generation != m_generation || !m_running || m_parked) return;
    }
    schedule(next);
}

} // namespace vel
