#pragma once
// Measures the time from a play tap to the first audible progress of that
// request, so start-up latency can be reported. At most one sample per
// request; the first one of the process is "cold".

#include "playback_types.h"

#include "core/utils/clock.h"

#include <functional>
#include <optional>

namespace vel {

class PlaybackStartProbe {
public:
    using SampleSink = std::function<void(const PlaybackStartSample &)>;
    // Progress further than this after arming is a seek, not a start.
    static constexpr Micros kMaxFirstProgress = std::chrono::seconds(10);
    // A start this slow says more about the user than about playback.
    static constexpr Micros kMaxElapsed = std::chrono::seconds(60);

    explicit PlaybackStartProbe(SampleSink onSample, Clock &clock = systemClock());

    void begin(int requestId);
    void arm(int requestId, Micros position);
    void onPosition(Micros position, bool playing, const MediaItem &item);
    void onNotPlaying();
    // Forgets the request being measured; whether a sample was delivered stays.
    void clear();

    bool isArmed() const { return m_anchor.has_value(); }
    bool isWarm() const { return m_warm; }
    std::optional<int> requestId() const { return m_requestId; }

private:
    SampleSink m_onSample;
    Clock &m_clock;
    std::optional<int> m_requestId;
    std::optional<Micros> m_tappedAt;
    std::optional<Micros> m_anchor;
    bool m_warm = false;
};

} // namespace vel
