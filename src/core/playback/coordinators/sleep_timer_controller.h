#pragma once
// Pauses playback once a chosen time has passed. The pause goes through the
// controller's user toggle on purpose: the intent then reads "user paused",
// so recovery never resumes what the user fell asleep over.

#include "core/utils/clock.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace vel {

class SleepTimerController {
public:
    struct Hooks {
        std::function<bool()> isPlaying;
        std::function<void()> toggle;
        std::function<void()> notify;
    };

    SleepTimerController(Hooks hooks, const Clock &clock = systemClock(), Scheduler &scheduler = systemScheduler());
    ~SleepTimerController();
    SleepTimerController(const SleepTimerController &) = delete;
    SleepTimerController &operator=(const SleepTimerController &) = delete;

    void start(Micros duration);
    void cancel();
    // For app detach: the caller notifies once after its own steps.
    void stopSilently();

    bool isActive() const { return m_endsAt.has_value(); }
    const std::optional<QDateTime> &endsAt() const { return m_endsAt; }
    // The duration last started; kept after the timer ends.
    const std::optional<Micros> &duration() const { return m_duration; }

private:
    void fire();

    Hooks m_hooks;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    TimerHandle m_timer;
    std::optional<QDateTime> m_endsAt;
    std::optional<Micros> m_duration;
};

} // namespace vel
