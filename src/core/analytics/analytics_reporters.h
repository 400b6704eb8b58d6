#pragma once
// Observers that turn state other parts already publish (cards shown in
// rails, the playback phase, the download store's lists) into analytics
// events. None of them changes what it watches; each reads the analytics
// slot per event and skips the event while the slot is empty.

#include "core/downloads/download_store.h"
#include "core/playback/control/playback_types.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace vel {

class AnalyticsService;
class PlaybackController;

using AnalyticsGetter = std::function<std::shared_ptr<AnalyticsService>()>;

// Keeps the parts of 1..32 characters of [a-z_-] between ":"; "rail" when
// none is left. Free-text rail ids never reach the backend.
QString normalizeRailId(const QString &railId);

class MediaImpressionSampler {
public:
    static constexpr double kSampleRate = 0.1;
    static constexpr int kSeenLimit = 5000;
    using Random = std::function<double()>; // uniform in [0, 1)

    explicit MediaImpressionSampler(Random random = {}, AnalyticsGetter analytics = {});

    // A card counts once per rail; whether it is reported is drawn once, at
    // its first sighting.
    void onCardBuilt(const QString &kind, const QString &itemId, int position, const QString &railId);

private:
    Random m_random;
    AnalyticsGetter m_analytics;
    QSet<QString> m_seen;
};

MediaImpressionSampler &appImpressionSampler();

class PlayFunnelReporter : public QObject {
    Q_OBJECT
public:
    using PhaseGetter = std::function<PlaybackPhase()>;
    // `controller` may be null when the caller feeds onChanged() itself.
    PlayFunnelReporter(PlaybackController *controller, PhaseGetter phase, AnalyticsGetter analytics = {},
                       QObject *parent = nullptr);

    void attach();
    void onChanged();

private:
    QPointer<PlaybackController> m_controller;
    PhaseGetter m_phase;
    AnalyticsGetter m_analytics;
    int m_lastRequest = 0;
    int m_lastFailure = 0;
    bool m_attached = false;
};

class DownloadAnalyticsReporter : public QObject {
    Q_OBJECT
public:
    // `store` may be null when the caller feeds onItems() itself.
    DownloadAnalyticsReporter(const DownloadSnapshot &initial, DownloadStore *store, AnalyticsGetter analytics = {},
                              QObject *parent = nullptr);

    void start();
    void onItems(const DownloadSnapshot &items);

private:
    struct Seen {
        bool fresh = false; // first seen by this process while still resolving
        DownloadItemStatus status = DownloadItemStatus::queued;
        QString type;
    };

    QPointer<DownloadStore> m_store;
    QMetaObject::Connection m_subscription;
    AnalyticsGetter m_analytics;
    QHash<QString, Seen> m_seen;
};

} // namespace vel
