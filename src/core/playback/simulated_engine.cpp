/*
 * Plays without any media by moving a position forward on a scheduler timer. loadSource sets the
 * duration and start, play starts the timer, and onTick advances the position until it reaches the
 * duration and reports completion.
 */
#include "core/playback/simulated_engine.h"

#include <algorithm>
#include <cmath>

namespace vel {

SimulatedEngine::SimulatedEngine(Scheduler &scheduler, QObject *parent)
    : PlaybackEngine(parent), m_scheduler(scheduler) {}

// The scheduler may outlive the engine: a live timer would call into freed memory.
SimulatedEngine::~SimulatedEngine() { stopTicking(); }

// The inner max keeps the upper bound from falling below zero, which std::clamp does not allow.
PlaybackEngine::Micros SimulatedEngine::clamp(Micros position) const {
    return std::clamp(position, Micros(0), std::max(Micros(0), m_duration.value()));
}

void SimulatedEngine::stopTicking() { m_tick.cancel(); }

QCoro::Task<> SimulatedEngine::loadSource(MediaSource source, Micros startAt) {
    stopTicking();
    m_duration.set(source.duration());
    // The duration is set first because clamp reads it.
    m_position.set(clamp(startAt));
    co_return;
}

QCoro::Task<> SimulatedEngine::play() {
    if (m_duration.value() > Micros(0)) {
        // Cancelling first keeps a repeated play from leaving two timers running. With no
        // duration, play starts nothing.
        stopTicking();
        m_tick = m_scheduler.periodic(kTick, [this] { onTick(); });
    }
    co_return;
}

QCoro::Task<> SimulatedEngine::pause() {
    stopTicking();
    co_return;
}

QCoro::Task<> SimulatedEngine::seek(Micros position) {
    m_position.set(clamp(position));
    co_return;
}

void SimulatedEngine::setVolume(double volume) { m_volume.set(std::clamp(volume, 0.0, 1.0)); }

void SimulatedEngine::setSpeed(double rate) { m_speed.set(rate); }

QCoro::Task<> SimulatedEngine::setSubtitle(std::optional<QString>) {
    m_subtitleUri.reset();
    co_return;
}

QCoro::Task<> SimulatedEngine::loadSubtitleUri(QUrl uri, std::optional<QString>) {
    m_subtitleUri = std::move(uri);
    co_return;
}

void SimulatedEngine::onTick() {
    // The step scales with speed: a 100 ms tick at 1.5 would advance 150000 microseconds.
    const auto step = Micros(std::llround(static_cast<double>(Micros(kTick).count()) * m_speed.value()));
    // A negative rate would walk below zero, which no position can be.
    const Micros next = std::max(Micros(0), m_position.value() + step);
    if (next < m_duration.value()) {
        m_position.set(next);
        return;
    }
    m_position.set(m_duration.value());
    // Stopped before the signal, so a receiver that calls play again does not have its new timer
    // cancelled.
    stopTicking();
    emit completedStream();
}

} // namespace vel
