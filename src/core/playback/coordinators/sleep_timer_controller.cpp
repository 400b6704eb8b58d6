/*
 * Runs a single timer that pauses playback through the toggle hook when it fires. A new start()
 * replaces the running timer, and m_endsAt is set only until the timer fires or is stopped.
 */
#include "core/playback/coordinators/sleep_timer_controller.h"

namespace vel {

SleepTimerController::SleepTimerController(Hooks hooks, const Clock &clock, Scheduler &scheduler)
    : m_hooks(std::move(hooks)), m_clock(clock), m_scheduler(scheduler) {}

SleepTimerController::~SleepTimerController() { m_timer.cancel(); }

void SleepTimerController::start(Micros duration) {
    m_timer.cancel();
    m_duration = duration;
    m_endsAt = m_clock.now().addMSecs(std::chrono::duration_cast<Millis>(duration).count());
    m_timer = m_scheduler.singleShot(std::chrono::duration_cast<Millis>(duration), [this] { fire(); });
    if (m_hooks.notify) m_hooks.notify();
}

void SleepTimerController::cancel() {
    stopSilently();
    if (m_hooks.notify) m_hooks.notify();
}

void SleepTimerController::stopSilently() {
    m_timer.cancel();
    m_timer = TimerHandle();
    m_endsAt.reset();
}

void SleepTimerController::fire() {
    m_timer = TimerHandle();
    m_endsAt.reset();
    // Toggling while paused would start playback, so this asks first. The timer state is already
    // cleared, so the hooks see it as inactive.
    if (m_hooks.isPlaying && m_hooks.isPlaying() && m_hooks.toggle) m_hooks.toggle();
    if (m_hooks.notify) m_hooks.notify();
}

} // namespace vel
