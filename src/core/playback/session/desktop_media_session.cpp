/*
 * Mirrors the controller in the desktop's media controls and turns their buttons into controller
 * calls. Outward, the controller's signals lead to sync(), which sends to the gateway only when
 * the item or the playing state differs from what was last sent. Inward, the gateway's
 * controlAction leads to handleAction(), where next and previous look for a neighbouring episode
 * first if the item is a film or series.
 */
#include "desktop_media_session.h"

#include "mpris_gateway.h"

#include "core/playback/control/playback_controller.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/utils/async.h"

#include <chrono>

namespace vel {

namespace {

std::optional<MediaItem> seriesNeighbour(const MediaItem &current, bool next) {
    // Gives nothing when the id cannot be located as an episode, or when no episode lies in the
    // wanted direction.
    const auto here = locateEpisode(current.id());
    if (!here) return std::nullopt;
    const auto there = next ? nextEpisodeLocation(*here) : previousEpisodeLocation(*here);
    if (!there) return std::nullopt;
    return episodeMediaItem(there->series, there->episode());
}

// Truncates toward zero: 1,999 microseconds become 1 millisecond.
Millis wholeMillis(Micros value) { return std::chrono::duration_cast<Millis>(value); }

} // namespace

DesktopMediaSession::DesktopMediaSession(PlaybackController &playback, DesktopMediaSessionGateway *gateway,
                                         EpisodeHooks hooks, QObject *parent)
    : QObject(parent), m_playback(playback), m_gateway(gateway), m_hooks(std::move(hooks)) {
    if (!m_hooks.adjacentEpisode) m_hooks.adjacentEpisode = seriesNeighbour;
    if (!m_hooks.playEpisode) {
        m_hooks.playEpisode = [this](const MediaItem &episode) {
            fireAndForget(m_playback.play(episode), QStringLiteral("media session: "));
        };
    }
    // Without a usable gateway no signal is connected, so sync() never runs and can use m_gateway
    // unchecked.
    if (!m_gateway || m_gateway->isUnavailable()) return;
    connect(&m_playback, &PlaybackController::changed, this, &DesktopMediaSession::sync);
    connect(&m_playback, &PlaybackController::positionChanged, this, &DesktopMediaSession::sync);
    connect(m_gateway, &DesktopMediaSessionGateway::controlAction, this, &DesktopMediaSession::handleAction);
    sync();
}

DesktopMediaSession *DesktopMediaSession::init(PlaybackController &playback, QObject *parent) {
    auto *gateway = new MprisDesktopMediaSessionGateway(MprisDesktopMediaSessionGateway::Options{}, parent);
    auto *session = new DesktopMediaSession(playback, gateway, {}, parent);
    // sync() sends no position while the same item plays on, so the gateway is given a way to read
    // it live.
    gateway->setLivePosition([&playback] { return wholeMillis(playback.position()); });
    return session;
}

std::optional<QUrl> DesktopMediaSession::artworkUri(const MediaItem &item) {
    if (!item.artworkUrl() || item.artworkUrl()->isEmpty()) return std::nullopt;
    const QUrl url(*item.artworkUrl(), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

void DesktopMediaSession::sync() {
    const MediaItem &item = m_playback.currentItem();
    const bool playing = m_playback.isPlaying();
    // Mere position changes end here. Both fields start empty, so the first call gets through even
    // with no item loaded.
    if (m_sentItemId == item.id() && m_sentPlaying == playing) return;
    if (m_sentItemId != item.id()) {
        m_sentItemId = item.id();
        if (item.id().isEmpty()) m_gateway->clearMetadata();
        else m_gateway->updateMetadata({item.title(), item.subtitle(), item.albumName().value_or(QString()), artworkUri(item)});
    }
    m_sentPlaying = playing;
    m_gateway->updatePlaybackState(
        {wholeMillis(m_playback.duration()), playing, wholeMillis(m_playback.position())});
}

void DesktopMediaSession::handleAction(DesktopMediaControlAction action) {
    try {
        switch (action) {
        case DesktopMediaControlAction::play:
            // The check is needed because toggle() would pause what already plays.
            if (!m_playback.isPlaying()) m_playback.toggle(true);
            return;
        case DesktopMediaControlAction::pause:
            if (m_playback.isPlaying()) m_playback.toggle(true);
            return;
        case DesktopMediaControlAction::next:
        case DesktopMediaControlAction::previous: {
            const bool forward = action == DesktopMediaControlAction::next;
            const MediaItem current = m_playback.currentItem();
            if (current.kind() == MediaKind::Movie || current.kind() == MediaKind::Series) {
                // With no neighbouring episode, control drops out of this block to the
                // controller's own next or previous.
                if (auto episode = m_hooks.adjacentEpisode(current, forward)) {
                    m_hooks.playEpisode(*episode);
                    return;
                }
            }
            if (forward) m_playback.next(false);
            else m_playback.previous();
            return;
        }
        }
    } catch (const std::exception &e) {
        // Caught here because an exception must not leave a slot that Qt invokes.
        qWarning("media session: %s", e.what());
    }
}

} // namespace vel
