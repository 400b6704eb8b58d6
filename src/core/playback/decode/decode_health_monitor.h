#pragma once
// Watches decode statistics while a video plays and decides whether the
// device keeps up. Sampling is frequent early on, when a bad stream choice
// shows, and sparse later, because it costs something; paused or buffering
// playback is not sampled at all, since no frames are due then.

#include "core/playback/decode/decode_stats.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class DecodeHealthMonitor {
public:
    static constexpr Millis kEarlyInterval{2000};
    static constexpr Millis kLateInterval{15000};
    static constexpr Micros kEarlyPhase{30000000};
    static constexpr int kBadWindows = 3;
    static constexpr int kGoodWindows = 10;
    static constexpr int kEmptySamples = 3;

    struct Hooks {
        std::function<DecodeStatsSample()> read;
        std::function<bool()> isActive;
        std::function<void(const DecodeStatsSample &last)> onStruggling;
        std::function<void()> onHealthy;
        std::function<void()> onInert;
    };

    explicit DecodeHealthMonitor(Hooks hooks, Scheduler &scheduler = systemScheduler());
    ~DecodeHealthMonitor();
    DecodeHealthMonitor(const DecodeHealthMonitor &) = delete;
    DecodeHealthMonitor &operator=(const DecodeHealthMonitor &) = delete;

    void start();
    void stop();
    void wake();
    // After a seek the frame counters jump: the next window starts afresh.
    void resetWindow();

    bool isRunning() const { return m_running; }
    bool isParked() const { return m_parked; }

    static bool isBadWindow(const std::optional<DecodeStatsSample> &previous, const DecodeStatsSample &current,
                            Micros interval) {
        return isBadDecodeWindow(previous, current, interval);
    }

private:
    Millis nextInterval() const;
    void schedule(Millis interval);
    void tick(Millis interval, int generation);
    void park();

    Hooks m_hooks;
    Scheduler &m_scheduler;
    TimerHandle m_timer;
    int m_generation = 0;
    Micros m_activeTime{0};
    std::optional<DecodeStatsSample> m_lastSample;
    int m_badStreak = 0;
    int m_goodStreak = 0;
    int m_emptyStreak = 0;
    bool m_running = false;
    bool m_parked = false;
    bool m_healthyReported = false;
    LifeToken m_life;
};

} // namespace vel
