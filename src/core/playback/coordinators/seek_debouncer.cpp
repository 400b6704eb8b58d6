/*
 * Turns a burst of seek requests into one call of the seek hook. seekTo() records the target and
 * the item it belongs to, then restarts a 250 ms delay. When that runs out, fire() sends the seek
 * and keeps the target on show until a position tick lands near it or 1.5 s have passed, and
 * clear() ends the round. The seek and commit hooks may destroy or dispose the object, so fire()
 * checks for both after calling them.
 */
#include "core/playback/coordinators/seek_debouncer.h"

#include <algorithm>
#include <cmath>

namespace vel {

SeekDebouncer::SeekDebouncer(Hooks hooks, Scheduler &scheduler)
    : m_hooks(std::move(hooks)),
      m_scheduler(scheduler),
      m_pending(std::make_unique<Listenable<std::optional<double>>>(std::nullopt)),
      m_seeking(std::make_unique<Listenable<bool>>(false)) {}

SeekDebouncer::~SeekDebouncer() {
    m_life.end();
    m_delay.cancel();
    m_hold.cancel();
}

std::optional<double> SeekDebouncer::pendingValue() const {
    return m_pending ? m_pending->value() : std::nullopt;
}

void SeekDebouncer::seekTo(double fraction) {
    if (m_disposed) return;
    // std::clamp would hand NaN back, so it becomes 0.0 first.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // A hold left from the last seek would otherwise run out and clear this new target.
    m_hold.cancel();
    m_committed = false;
    m_targetItem = m_hooks.currentItemId();
    m_pending->set(f);
    m_delay.cancel();
    const LifeWatch alive = m_life.watch();
    m_delay = m_scheduler.singleShot(kDelay, [this, alive] {
        if (!alive) return;
        fire();
    });
    m_seeking->set(true);
}

void SeekDebouncer::seekBy(Micros offset) {
    if (m_disposed) return;
    const Micros duration = m_hooks.duration();
    if (duration <= Micros(0)) return;
    Micros base = m_hooks.position();
    const auto pending = pendingValue();
    // During a burst the steps add up from the shown target, not from the engine's position. At 50
    // s of 200 s, +10 s twice gives 0.30, then 200 * 0.30 + 10 = 70 s, or 0.35. A target set for
    // another item is ignored.
    if (pending && m_targetItem == m_hooks.currentItemId()) {
        base = Micros(std::llround(static_cast<double>(duration.count()) * *pending));
    }
    const Micros target = std::clamp(base + offset, Micros(0), duration);
    seekTo(static_cast<double>(target.count()) / static_cast<double>(duration.count()));
}

bool SeekDebouncer::isNearTarget(double fraction) const {
    const Micros duration = m_hooks.duration();
    if (duration <= Micros(0)) return true;
    const double target = static_cast<double>(duration.count()) * fraction;
    const double position = static_cast<double>(m_hooks.position().count());
    return std::abs(position - target) <= static_cast<double>(kNear.count());
}

void SeekDebouncer::fire() {
    m_delay = TimerHandle();
    const auto pending = pendingValue();
    if (m_disposed || !pending) return;
    if (m_hooks.currentItemId() != m_targetItem) {
        clear();
        return;
    }
    const double fraction = *pending;
    // Set before the call, so that a position tick raised inside it can already end the round.
    m_committed = true;
    const LifeWatch alive = m_life.watch();
    m_hooks.seek(fraction);
    if (!alive || m_disposed) return;
    if (m_hooks.onCommit) m_hooks.onCommit(fraction);
    if (!alive || m_disposed) return;
    m_seeking->set(false);
    if (isNearTarget(fraction)) {
        clear();
        return;
    }
    m_hold = m_scheduler.singleShot(kHold, [this, alive] {
        if (!alive) return;
        clear();
    });
}

void SeekDebouncer::clear() {
    m_hold.cancel();
    m_committed = false;
    m_targetItem.reset();
    if (!m_disposed) {
        m_pending->set(std::nullopt);
        m_seeking->set(false);
    }
}

void SeekDebouncer::cancel() {
    m_delay.cancel();
    clear();
}

void SeekDebouncer::flush() {
    if (!hasPendingSeek()) return;
    m_delay.cancel();
    fire();
}

double SeekDebouncer::displayFraction(double liveFraction) const {
    return pendingValue().value_or(liveFraction);
}

void SeekDebouncer::dispose() {
    if (m_disposed) return;
    // Must run before m_disposed is set, because fire() sends nothing after that. It may start a
    // hold, which is why the timers are cancelled below it.
    flush();
    m_delay.cancel();
    m_hold.cancel();
    m_disposed = true;
    m_pending.reset();
    m_seeking.reset();
}

void SeekDebouncer::handleControllerChanged() {
    if (m_targetItem && m_hooks.currentItemId() != *m_targetItem) cancel();
}

void SeekDebouncer::handlePositionTick() {
    const auto pending = pendingValue();
    // Without m_committed a short skip would be lost: a +1 s target is already within 1.5 s of the
    // position, and clearing it before the delay ends would leave fire() with nothing to send.
    if (m_committed && pending && isNearTarget(*pending)) clear();
}

std::optional<double> playbackSeekByFraction(Micros position, Micros duration, Micros offset) {
    if (duration <= Micros(0)) return std::nullopt;
    const Micros target = std::clamp(position + offset, Micros(0), duration);
    return static_cast<double>(target.count()) / static_cast<double>(duration.count());
}

} // namespace vel
