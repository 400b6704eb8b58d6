#pragma once
// Records how far the user got in films, episodes and podcasts: on the service
// (progress and views) and in the profile's local watch history, which the
// continue-watching rows are built from. Songs and albums are never recorded:
// nobody resumes a song.

#include "core/models/media_item.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QString>

#include <functional>
#include <optional>

namespace vel {

class PlaybackService;
class WatchHistoryStore;

class PlaybackHistoryWriter {
public:
    static constexpr Millis kHeartbeat{10000};

    struct Hooks {
        std::function<std::optional<MediaItem>()> currentItem;
        std::function<Micros()> position;
        std::function<Micros()> duration;
        std::function<bool()> isPlaying;
    };

    // `service` may be null: then nothing is posted.
    PlaybackHistoryWriter(PlaybackService *service, Hooks hooks, Scheduler &scheduler = systemScheduler());
    // The service read at each report, for an owner whose service may be
    // installed after it was built.
    PlaybackHistoryWriter(std::function<PlaybackService *()> service, Hooks hooks,
                          Scheduler &scheduler = systemScheduler());
    ~PlaybackHistoryWriter();
    PlaybackHistoryWriter(const PlaybackHistoryWriter &) = delete;
    PlaybackHistoryWriter &operator=(const PlaybackHistoryWriter &) = delete;

    // May be called again on every profile switch.
    void wire(const WatchHistoryStore *store, QString profileId);
    void scheduleHeartbeat();
    void cancelHeartbeat();
    void recordNow(const MediaItem &item);
    void maybeSyncView(const MediaItem &item);

    bool isHeartbeatRunning() const { return m_heartbeat.isActive(); }

private:
    void persist(const MediaItem &item);
    void tick();

    std::function<PlaybackService *()> m_service;
    Hooks m_hooks;
    Scheduler &m_scheduler;
    const WatchHistoryStore *m_store = nullptr;
    std::optional<QString> m_profileId;
    TimerHandle m_heartbeat;
    std::optional<QString> m_lastViewedId;
    LifeToken m_life;
};

} // namespace vel
