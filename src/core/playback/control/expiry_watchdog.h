#pragma once
// While an item plays, fetches its manifest again shortly before the signed
// addresses expire and hands the new manifest over for a swap, so a long film
// never runs into an address that stopped working.

#include "core/playback/data/playback_manifest.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace vel {

class ExpiryWatchdog {
public:
    static constexpr std::chrono::seconds kCheckPeriod{300};
    static constexpr std::chrono::seconds kGrace{600};

    // Gives the fresh manifest of the current item, or null; never throws.
    using ReResolve = std::function<QCoro::Task<PlaybackManifestPtr>()>;
    // Swaps playback to the addresses of the given manifest; never throws.
    using Swap = std::function<QCoro::Task<>(PlaybackManifestPtr)>;

    ExpiryWatchdog(ReResolve reResolve, Swap swap, Clock &clock = systemClock(),
                   Scheduler &scheduler = systemScheduler(), std::chrono::seconds period = kCheckPeriod,
                   std::chrono::seconds grace = kGrace);
    ~ExpiryWatchdog();
    ExpiryWatchdog(const ExpiryWatchdog &) = delete;
    ExpiryWatchdog &operator=(const ExpiryWatchdog &) = delete;

    // Watching the manifest already watched changes nothing; another one
    // restarts the period.
    void watch(PlaybackManifestPtr manifest);
    void stop();

    const PlaybackManifestPtr &watched() const { return m_watched; }
    bool isWatching() const { return m_timer.isActive(); }

private:
    void tick();
    QCoro::Task<> check();

    ReResolve m_reResolve;
    Swap m_swap;
    Clock &m_clock;
    Scheduler &m_scheduler;
    std::chrono::seconds m_period;
    std::chrono::seconds m_grace;
    TimerHandle m_timer;
    PlaybackManifestPtr m_watched;
    bool m_busy = false;
    // Lets a check that outlives the watchdog notice it.
    LifeToken m_life;
};

} // namespace vel
