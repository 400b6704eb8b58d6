/*
 * Turns a play tap, an anchor position and the position updates that follow into one start-up
 * sample. begin() stamps the clock, arm() fixes the position to measure from if its id matches
 * that request, and onPosition() reports the first small step past it.
 */
#include "playback_start_probe.h"

#include "core/perf/perf_marks.h"

namespace vel {

PlaybackStartProbe::PlaybackStartProbe(SampleSink onSample, Clock &clock)
    : m_onSample(std::move(onSample)), m_clock(clock) {}

void PlaybackStartProbe::begin(int requestId) {
    m_requestId = requestId;
    m_tappedAt = m_clock.monotonic();
    m_anchor.reset();
    perfMark(QStringLiteral("play_tap"));
}

void PlaybackStartProbe::arm(int requestId, Micros position) {
    if (m_requestId != requestId || !m_tappedAt) return;
    m_anchor = position;
}

void PlaybackStartProbe::onPosition(Micros position, bool playing, const MediaItem &item) {
    if (!m_anchor || !playing) return;
    const Micros delta = position - *m_anchor;
    // Armed at 5 s, an update at 5 s or 16 s is ignored and the probe stays armed, while 5.2 s
    // counts as the start.
    if (delta <= Micros(0) || delta > kMaxFirstProgress) return;
    const Micros elapsed = m_clock.monotonic() - *m_tappedAt;
    // Clearing before the limit check drops a too slow start for good, without using up the cold
    // flag.
    clear();
    if (elapsed > kMaxElapsed) return;
    perfMark(QStringLiteral("engine_first_audio"));
    const bool cold = !m_warm;
    m_warm = true;
    if (m_onSample) m_onSample(PlaybackStartSample{item, elapsed, cold});
}

void PlaybackStartProbe::onNotPlaying() {
    if (m_anchor) clear();
}

void PlaybackStartProbe::clear() {
    m_requestId.reset();
    m_tappedAt.reset();
    m_anchor.reset();
}

} // namespace vel
