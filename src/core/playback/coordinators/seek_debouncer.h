#pragma once
// Seek bars, skip buttons and double taps make bursts of seek requests. The
// media path should see only the last one, and the bar must not snap back to
// the old position while the engine is still travelling to the new one. The
// debouncer shows the requested target at once, sends one seek after a quiet
// period, and keeps showing the target until the engine has arrived or a hold
// time has passed.

#include "core/playback/listenable.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class SeekDebouncer {
public:
    static constexpr Millis kDelay{250};
    static constexpr Millis kHold{1500};
    static constexpr Micros kNear{1500000};

    struct Hooks {
        std::function<void(double fraction)> seek;
        std::function<Micros()> position;
        std::function<Micros()> duration;
        std::function<QString()> currentItemId;
        // Called after each seek has been sent, with the fraction sent.
        std::function<void(double fraction)> onCommit;
    };

    SeekDebouncer(Hooks hooks, Scheduler &scheduler = systemScheduler());
    ~SeekDebouncer();
    SeekDebouncer(const SeekDebouncer &) = delete;
    SeekDebouncer &operator=(const SeekDebouncer &) = delete;

    // The target the bar draws, 0.0 to 1.0; nothing when idle. Null after dispose().
    const Listenable<std::optional<double>> *pendingFraction() const { return m_pending.get(); }
    // A seek is waiting for its delay. Null after dispose().
    const Listenable<bool> *isSeeking() const { return m_seeking.get(); }

    void seekTo(double fraction);
    void seekBy(Micros offset);
    void cancel();
    void flush();
    double displayFraction(double liveFraction) const;
    bool hasPendingSeek() const { return m_delay.isActive(); }
    void dispose();

    // The owner forwards these: every controller notification and every
    // position tick.
    void handleControllerChanged();
    void handlePositionTick();

private:
    std::optional<double> pendingValue() const;
    bool isNearTarget(double fraction) const;
    void fire();
    void clear();

    Hooks m_hooks;
    Scheduler &m_scheduler;
    std::unique_ptr<Listenable<std::optional<double>>> m_pending;
    std::unique_ptr<Listenable<bool>> m_seeking;
    TimerHandle m_delay;
    TimerHandle m_hold;
    std::optional<QString> m_targetItem;
    bool m_committed = false;
    bool m_disposed = false;
    // Timer callbacks outlive nothing: they check this token before touching `this`.
    LifeToken m_life;
};

// The plain relative seek of the media keys: the fraction to seek to, or
// nothing while nothing is loaded (duration zero).
std::optional<double> playbackSeekByFraction(Micros position, Micros duration, Micros offset);

} // namespace vel
