#pragma once
// Keeps ready-made sources for the items around the current one (the current
// item, the next two and the one before), so stepping to them starts without
// waiting for a manifest. Downloaded files come first; the rest are asked for
// in one batch request. Only addresses are kept: no bytes are fetched ahead.

#include "core/models/media_item.h"
#include "core/playback/data/playback_manifest.h"
#include "core/playback/queue/offline_playback.h"
#include "core/settings/settings_enums.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class PlaybackService;

enum class WarmTier { url, bytes };

struct WarmEntry {
    QString id;
    MediaSource source;
    PlaybackManifestPtr manifest;
    std::optional<QDateTime> expiresAt;
    WarmTier tier = WarmTier::url;
    bool ready = false;

    bool isExpired(const QDateTime &now) const { return expiresAt && now >= *expiresAt; }
};

class WarmWindowCoordinator {
public:
    static constexpr Millis kDebounce{500};

    struct Hooks {
        std::function<OfflinePlaybackDecision(const MediaItem &item)> offlineDecision;
        std::function<StreamQuality()> streamingQuality;
        // True on a mobile network, where audio takes its lighter stream.
        std::function<bool()> preferCellularAudio;
    };

    WarmWindowCoordinator(PlaybackService &service, Hooks hooks, const Clock &clock = systemClock(),
                          Scheduler &scheduler = systemScheduler());
    ~WarmWindowCoordinator();
    WarmWindowCoordinator(const WarmWindowCoordinator &) = delete;
    WarmWindowCoordinator &operator=(const WarmWindowCoordinator &) = delete;

    // `upcoming`: at most the first two are used.
    void refresh(const QList<MediaItem> &upcoming, const std::optional<MediaItem> &previous,
                 const std::optional<MediaItem> &current);
    std::optional<WarmEntry> entryFor(const QString &itemId) const;
    // Drops every entry and the work under way: their addresses were signed
    // for the one who asked, and a batch answering later is not kept.
    void clear();

    bool isResolving() const { return m_inFlight; }
    int entryCount() const { return static_cast<int>(m_entries.size()); }

private:
    void kickOff(QList<MediaItem> request);
    QCoro::Task<> run(QList<MediaItem> request);
    QCoro::Task<> resolve(QList<MediaItem> candidates);

    PlaybackService &m_service;
    Hooks m_hooks;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    QHash<QString, WarmEntry> m_entries;
    TimerHandle m_debounce;
    bool m_inFlight = false;
    std::optional<QList<MediaItem>> m_pending;
    LifeToken m_life;
};

} // namespace vel
