#pragma once
// Whether the full player is open. Everything opens and closes it here, and the
// playback controller learns from it that the player was collapsed or expanded
// (films and series pause while it is collapsed).

#include "core/models/media_item.h"
#include "core/models/series_models.h"
#include "core/utils/clock.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class PlaybackController;

class PlayerOverlayController : public QObject {
    Q_OBJECT
    // "PlayerOverlay" is the full player page itself.
    QML_NAMED_ELEMENT(PlayerOverlayController)
    QML_SINGLETON
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)

public:
    // No default constructor: QML 6.4 would build its own instance instead of
    // calling create().
    explicit PlayerOverlayController(PlaybackController &playback, QObject *parent = nullptr);
    static PlayerOverlayController *create(QQmlEngine *, QJSEngine *);

    bool isOpen() const { return m_isOpen; }
    // Done when the last close has finished; a new, already finished one at
    // every close, so the shell can tell a later close from the one it saw.
    SharedFuture<void> closing() const { return m_closing; }

    // Plays `item` first (when given), so the player opens on it.
    QCoro::Task<> open(std::optional<MediaItem> item = std::nullopt, std::optional<Micros> startAt = std::nullopt);
    Q_INVOKABLE void expand();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    PlaybackController &m_playback;
    bool m_isOpen = false;
    SharedFuture<void> m_closing;
};

// The process-wide overlay over demoPlayback(), created on first use and never destroyed.
PlayerOverlayController &demoPlayerOverlay();

// Makes an episode outside the built-in catalog locatable by fetching its
// series once; a failed fetch may be tried again, an empty answer is not.
class LiveEpisodeAdjacency {
public:
    using SeriesForEpisode = std::function<QCoro::Task<std::optional<SeriesDetail>>(QString episodeId)>;

    struct Hooks {
        SeriesForEpisode seriesForEpisode;
        // Empty: series navigation's own locate and register.
        std::function<bool(const QString &episodeId)> isLocatable;
        std::function<void(const SeriesDetail &series)> registerSeries;
    };

    explicit LiveEpisodeAdjacency(Hooks hooks);
    explicit LiveEpisodeAdjacency(SeriesForEpisode seriesForEpisode);

    QCoro::Task<bool> ensureLocatable(QString episodeId);

private:
    Hooks m_hooks;
    QSet<QString> m_tried;
};

} // namespace vel
