/*
 * Sends playback progress to the service and to the local watch history. The periodic heartbeat
 * and recordNow() both end in persist(), which reads position and duration through the hooks at
 * that moment. wire() has to supply a store and profile before scheduleHeartbeat() will start a
 * timer; posts to the service do not depend on it.
 */
#include "core/playback/coordinators/playback_history_writer.h"

#include "core/history/watch_history.h"
#include "core/playback/data/playback_service.h"
#include "core/utils/async.h"

namespace vel {

namespace {
bool isMusic(const MediaItem &item) {
    return item.kind() == MediaKind::Song || item.kind() == MediaKind::Album;
}
} // namespace

// Wraps the plain pointer in a getter so that both constructors share one path. The pointer is not
// owned and must stay valid while the writer uses it.
PlaybackHistoryWriter::PlaybackHistoryWriter(PlaybackService *service, Hooks hooks, Scheduler &scheduler)
    : PlaybackHistoryWriter(std::function<PlaybackService *()>([service] { return service; }), std::move(hooks),
                            scheduler) {}

PlaybackHistoryWriter::PlaybackHistoryWriter(std::function<PlaybackService *()> service, Hooks hooks,
                                             Scheduler &scheduler)
    : m_service(std::move(service)), m_hooks(std::move(hooks)), m_scheduler(scheduler) {}

PlaybackHistoryWriter::~PlaybackHistoryWriter() {
    // Ending the token first makes a heartbeat callback that still arrives return before it
    // touches the writer.
    m_life.end();
    m_heartbeat.cancel();
}

void PlaybackHistoryWriter::wire(const WatchHistoryStore *store, QString profileId) {
    m_store = store;
    m_profileId = std::move(profileId);
}

void PlaybackHistoryWriter::persist(const MediaItem &item) {
    if (isMusic(item) || !item.source()) return;
    const Micros position = m_hooks.position();
    const Micros duration = m_hooks.duration();
    if (PlaybackService *service = m_service()) {
        fireAndForget(service->postProgress(item.id(), position, duration), QStringLiteral("progress post: "));
    }
    // Independent of the service: either target can be absent while the other still gets the
    // progress.
    if (m_store && m_profileId) {
        WatchHistoryStore::Progress progress{.duration = duration,
                                             .kind = item.kind(),
                                             .mediaId = item.id(),
                                             .position = position,
                                             .profileId = *m_profileId};
        fireAndForget(m_store->recordProgress(progress), QStringLiteral("watch history record: "));
    }
}

void PlaybackHistoryWriter::scheduleHeartbeat() {
    if (!m_store || !m_profileId) return;
    const auto current = m_hooks.currentItem();
    if (current && isMusic(*current)) return;
    // Replaces a running timer, so repeated calls do not stack up and the ten seconds start again.
    m_heartbeat.cancel();
    const LifeWatch alive = m_life.watch();
    m_heartbeat = m_scheduler.periodic(kHeartbeat, [this, alive] {
        if (!alive) return;
        tick();
    });
}

void PlaybackHistoryWriter::tick() {
    // Saving comes before the playing check, so the first tick after a pause still records where
    // playback stopped, and then the timer ends.
    if (const auto current = m_hooks.currentItem()) persist(*current);
    if (!m_hooks.isPlaying()) cancelHeartbeat();
}

void PlaybackHistoryWriter::cancelHeartbeat() {
    m_heartbeat.cancel();
    m_heartbeat = TimerHandle();
}

void PlaybackHistoryWriter::recordNow(const MediaItem &item) {
    // The heartbeat stays off after this until scheduleHeartbeat() is called again.
    cancelHeartbeat();
    persist(item);
}

void PlaybackHistoryWriter::maybeSyncView(const MediaItem &item) {
    // Remembers just the last id: playing A, A, B, A gives three views. The id is stored even when
    // no service is there, so that view is not posted later by a repeated call.
    if (!item.source() || item.id() == m_lastViewedId) return;
    m_lastViewedId = item.id();
    if (PlaybackService *service = m_service())
        fireAndForget(service->postView(item.id()), QStringLiteral("view post: "));
}

} // namespace vel
