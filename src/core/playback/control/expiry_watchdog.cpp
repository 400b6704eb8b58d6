/*
 * Checks on a timer whether the watched manifest is near its expiry, fetches a new one and has
 * playback swapped to it. A tick during a running fetch does nothing. After the swap the fresh
 * manifest becomes the watched one, which restarts the period.
 */
#include "expiry_watchdog.h"

#include "core/settings/settings_enums.h"
#include "core/utils/async.h"

namespace vel {

ExpiryWatchdog::ExpiryWatchdog(ReResolve reResolve, Swap swap, Clock &clock, Scheduler &scheduler,
                               std::chrono::seconds period, std::chrono::seconds grace)
    : m_reResolve(std::move(reResolve)), m_swap(std::move(swap)), m_clock(clock), m_scheduler(scheduler),
      m_period(period), m_grace(grace) {}

ExpiryWatchdog::~ExpiryWatchdog() {
    m_life.end();
    m_timer.cancel();
}

void ExpiryWatchdog::watch(PlaybackManifestPtr manifest) {
    if (manifest && manifest == m_watched) return;
    m_watched = std::move(manifest);
    m_timer.cancel();
    m_timer = m_scheduler.periodic(std::chrono::duration_cast<Millis>(m_period), [this] { tick(); });
}

void ExpiryWatchdog::stop() {
    m_timer.cancel();
    m_watched.reset();
}

void ExpiryWatchdog::tick() { fireAndForget(check(), QStringLiteral("expiry watchdog check failed: ")); }

QCoro::Task<> ExpiryWatchdog::check() {
    if (m_busy || !m_watched) co_return;
    if (!m_watched->isStale(m_clock.now(), std::chrono::duration_cast<Micros>(m_grace))) co_return;
    const PlaybackManifestPtr old = m_watched;
    const LifeWatch alive = m_life.watch();
    m_busy = true;
    PlaybackManifestPtr fresh;
    try {
        fresh = co_await m_reResolve();
    } catch (...) {
        fresh.reset();
    }
    // The fetch may outlast this object, so the local alive is asked before a member is touched.
    if (!alive) co_return;
    m_busy = false;
    // A stop or another watch during the fetch leaves this result without the manifest it was
    // meant to replace.
    if (!fresh || m_watched != old) co_return;
    const auto oldChoice = old->bestFor(StreamQuality::fhd);
    const auto newChoice = fresh->bestFor(StreamQuality::fhd);
    if (!newChoice) co_return;
    // The old manifest stays watched, so the next tick tries again.
    if (oldChoice && oldChoice->url == newChoice->url) co_return;
    co_await m_swap(fresh);
    if (!alive) co_return;
    watch(fresh);
}

} // namespace vel
