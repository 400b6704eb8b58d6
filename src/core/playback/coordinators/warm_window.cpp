/*
 * Resolves sources ahead of time for a few items around the current one. refresh() collects the
 * candidates and debounces them for 500 ms, kickOff() lets one request run at a time, and run()
 * drives resolve(), which builds a new table and swaps it in for m_entries. Work that resumes
 * after the object has gone or clear() was called is recognised by its LifeWatch and leaves the
 * state alone.
 */
#include "core/playback/coordinators/warm_window.h"

#include "core/playback/data/playback_service.h"
#include "core/utils/async.h"

#include <QSet>

namespace vel {

WarmWindowCoordinator::WarmWindowCoordinator(PlaybackService &service, Hooks hooks, const Clock &clock,
                                             Scheduler &scheduler)
    : m_service(service), m_hooks(std::move(hooks)), m_clock(clock), m_scheduler(scheduler) {}

WarmWindowCoordinator::~WarmWindowCoordinator() {
    m_life.end();
    m_debounce.cancel();
}

void WarmWindowCoordinator::refresh(const QList<MediaItem> &upcoming, const std::optional<MediaItem> &previous,
                                    const std::optional<MediaItem> &current) {
    // The order is current, next two, previous, and the first occurrence of an id wins. With A
    // playing, B and A upcoming and B previous, the candidates are A, B.
    QList<MediaItem> ordered;
    if (current) ordered.append(*current);
    ordered.append(upcoming.mid(0, 2));
    if (previous) ordered.append(*previous);
    QList<MediaItem> candidates;
    QSet<QString> seen;
    for (const auto &item : ordered) {
        if (seen.contains(item.id())) continue;
        seen.insert(item.id());
        candidates.append(item);
    }
    m_debounce.cancel();
    const LifeWatch alive = m_life.watch();
    m_debounce = m_scheduler.singleShot(kDebounce, [this, alive, candidates] {
        if (!alive) return;
        m_debounce = TimerHandle();
        kickOff(candidates);
    });
}

std::optional<WarmEntry> WarmWindowCoordinator::entryFor(const QString &itemId) const {
    const auto it = m_entries.constFind(itemId);
    // An expired entry counts as missing here but stays in the table until a later resolve()
    // replaces it.
    if (it == m_entries.constEnd() || it->isExpired(m_clock.now())) return std::nullopt;
    return *it;
}

void WarmWindowCoordinator::clear() {
    // Renewing the token cuts off a run() that is still waiting. That run then returns without
    // resetting m_inFlight, so it is reset here; otherwise later requests would only be parked in
    // m_pending.
    m_life.renew();
    m_debounce.cancel();
    m_pending.reset();
    m_inFlight = false;
    m_entries.clear();
}

void WarmWindowCoordinator::kickOff(QList<MediaItem> request) {
    if (m_inFlight) {
        // Only the newest waiting request is kept: if B and then C arrive while A runs, C
        // overwrites B and B is never resolved.
        m_pending = std::move(request);
        return;
    }
    m_inFlight = true;
    fireAndForget(run(std::move(request)), QStringLiteral("warm window: "));
}

QCoro::Task<> WarmWindowCoordinator::run(QList<MediaItem> request) {
    const LifeWatch alive = m_life.watch();
    // Exceptions stop here so that m_inFlight is still reset and a parked request can start after
    // a failure.
    try {
        co_await resolve(request);
    } catch (...) {
        // Best effort: the entries stay as they were and playback resolves normally.
    }
    if (!alive) co_return;
    m_inFlight = false;
    if (m_pending) {
        QList<MediaItem> next = *m_pending;
        m_pending.reset();
        kickOff(std::move(next));
    }
}

QCoro::Task<> WarmWindowCoordinator::resolve(QList<MediaItem> candidates) {
    const LifeWatch alive = m_life.watch();
    // Built aside and assigned at the end, so a failed or cut-off batch leaves the old entries in
    // place. Entries for items no longer among the candidates drop out with the swap.
    QHash<QString, WarmEntry> next;
    QStringList toFetch;
    const QDateTime now = m_clock.now();
    for (const auto &candidate : candidates) {
        // A playable download wins over an entry already held and gets no expiry. Without the hook
        // every item counts as unavailable offline.
        const OfflinePlaybackDecision decision =
            m_hooks.offlineDecision ? m_hooks.offlineDecision(candidate) : OfflinePlaybackDecision(OfflineUnavailable{});
        if (const auto *playable = std::get_if<OfflinePlayable>(&decision)) {
            next.insert(candidate.id(), WarmEntry{.id = candidate.id(),
                                                  .source = playable->item.source().value_or(MediaSource()),
                                                  .manifest = playable->manifest,
                                                  .expiresAt = std::nullopt,
                                                  .tier = WarmTier::bytes,
                                                  .ready = true});
            continue;
        }
        const auto existing = m_entries.constFind(candidate.id());
        if (existing != m_entries.constEnd() && !existing->isExpired(now)) {
            next.insert(candidate.id(), *existing);
        } else {
            toFetch.append(candidate.id());
        }
    }
    if (!toFetch.isEmpty()) {
        const QStringList ids = toFetch;
        const PlaybackManifestBatch batch = co_await m_service.batch(ids);
        // The object may have been destroyed during the wait, so this comes before any member is
        // used again.
        if (!alive) co_return;
        const StreamQuality quality = m_hooks.streamingQuality ? m_hooks.streamingQuality() : StreamQuality::hd;
        const bool cellular = m_hooks.preferCellularAudio && m_hooks.preferCellularAudio();
        for (const auto &id : toFetch) {
            const PlaybackManifestPtr manifest = batch.value(id);
            // An item with no manifest or no fitting variant simply gets no entry; the others in
            // the batch are still kept.
            if (!manifest) continue;
            const auto variant = manifest->bestFor(quality, cellular);
            if (!variant) continue;
            // Always finds a match, because the ids in toFetch were taken from these candidates.
            const auto candidate = std::find_if(candidates.cbegin(), candidates.cend(),
                                                [&](const MediaItem &item) { return item.id() == id; });
            const Micros duration = candidate->source() ? candidate->source()->duration() : Micros(0);
            const bool video = candidate->shape() == MediaShape::Poster;
            // Exactly one of the two address slots is filled: the second for poster-shaped items,
            // the first for the others.
            MediaSource source(video ? std::nullopt : std::optional<QUrl>(variant->url),
                               video ? std::optional<QUrl>(variant->url) : std::nullopt, duration);
            next.insert(id, WarmEntry{.id = id,
                                      .source = source,
                                      .manifest = manifest,
                                      .expiresAt = manifest->expiresAt,
                                      .tier = WarmTier::url,
                                      .ready = false});
        }
    }
    m_entries = next;
}

} // namespace vel
