#pragma once
// Lists playback in the desktop's media controls (title, artist, artwork,
// play state, timeline) and lets their play, pause, next and previous buttons
// drive the controller. A gateway speaks to the platform; on Linux that is MPRIS.

#include "core/models/media_item.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class PlaybackController;

enum class DesktopMediaControlAction { play, pause, next, previous };

struct DesktopMediaMetadata {
    QString title;
    QString artist; // the item's subtitle
    QString album;  // empty when the item names none
    std::optional<QUrl> artwork;
    bool operator==(const DesktopMediaMetadata &) const = default;
};

struct DesktopMediaPlaybackState {
    Millis duration{0};
    bool playing = false;
    Millis position{0};
    bool operator==(const DesktopMediaPlaybackState &) const = default;
};

class DesktopMediaSessionGateway : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Once true, updates do nothing and the session stays inert.
    virtual bool isUnavailable() const = 0;
    // Never fail: platform errors are swallowed.
    virtual void updateMetadata(const DesktopMediaMetadata &metadata) = 0;
    // Nothing is loaded: the session offers nothing to play.
    virtual void clearMetadata() = 0;
    virtual void updatePlaybackState(const DesktopMediaPlaybackState &state) = 0;

signals:
    void controlAction(vel::DesktopMediaControlAction action);
};

class DesktopMediaSession : public QObject {
    Q_OBJECT
public:
    struct EpisodeHooks {
        // The next or previous episode of a film or series item, if any.
        std::function<std::optional<MediaItem>(const MediaItem &current, bool next)> adjacentEpisode;
        // Plays an episode (not awaited).
        std::function<void(const MediaItem &episode)> playEpisode;
    };

    // Empty hooks: series navigation and the controller's play.
    DesktopMediaSession(PlaybackController &playback, DesktopMediaSessionGateway *gateway, EpisodeHooks hooks = {},
                        QObject *parent = nullptr);

    // The platform gateway (MPRIS on the session bus) and a session over it.
    static DesktopMediaSession *init(PlaybackController &playback, QObject *parent = nullptr);

    // The artwork as sent: an absolute URL, else none.
    static std::optional<QUrl> artworkUri(const MediaItem &item);
    void handleAction(DesktopMediaControlAction action);

private:
    void sync();

    PlaybackController &m_playback;
    DesktopMediaSessionGateway *m_gateway;
    EpisodeHooks m_hooks;
    std::optional<QString> m_sentItemId;
    std::optional<bool> m_sentPlaying;
};

} // namespace vel
