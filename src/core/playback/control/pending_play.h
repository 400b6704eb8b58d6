#pragma once
// The road from a play tap to the first sound: the pending play that a page
// holds while the checks run (it may open the full player early and closes it
// again when the request is given up), and the playback gate itself: a
// downloaded file, the content warning, the item's own signed address while it
// stays valid, or a manifest, then the controller's playAll. Every step after
// an await checks that its request is still the newest; a request that lost
// the race stops without a trace.

#include "playback_types.h"

#include "core/models/media_item.h"
#include "core/playback/data/playback_service.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vel {

class PlaybackController;
class SettingsService;

// The full player's open/close switch, as the playback gate needs it. The
// player overlay controller implements it and installs itself.
class PlayerOverlaySwitch {
public:
    virtual ~PlayerOverlaySwitch() = default;
    virtual bool isOpen() const = 0;
    // Completes when the player is shown.
    virtual QCoro::Task<> open() = 0;
    virtual void close() = 0;
};

// Null until the player overlay installs itself; the gate then opens nothing.
PlayerOverlaySwitch *installedPlayerOverlay();
void installPlayerOverlay(PlayerOverlaySwitch *overlay);

class PendingPlay {
public:
    // Numbers the request and, when asked and the player is closed, opens
    // the player at once without waiting for it.
    static PendingPlay begin(PlaybackController &playback, PlayerOverlaySwitch *overlay, const MediaItem &item,
                             bool openPlayerNow);

    bool isCurrent() const;
    void preparing() const;
    // Opens the player, unless this play opened it and the user closed it
    // meanwhile.
    QCoro::Task<> presentPlayer() const;
    // Only while current: settles the request and closes a player this play
    // opened.
    void abandon() const;

    PlaybackController &playback() const { return *m_playback; }
    PlayerOverlaySwitch *overlay() const { return m_overlay; }
    const PlayRequestPtr &request() const { return m_request; }
    bool openedOverlay() const { return m_openedOverlay; }

private:
    PendingPlay(PlaybackController *playback, PlayerOverlaySwitch *overlay, PlayRequestPtr request, bool opened)
        : m_playback(playback), m_overlay(overlay), m_request(std::move(request)), m_openedOverlay(opened) {}

    PlaybackController *m_playback;
    PlayerOverlaySwitch *m_overlay;
    PlayRequestPtr m_request;
    bool m_openedOverlay;
};

// Where the gate's caller stands: whether its page is still shown, and how a
// toast reaches the top of the screen (by default the controller's
// toastRequested signal).
struct PlayGateContext {
    std::function<bool()> isMounted;
    std::function<void(const QString &text, bool isError)> showToast;
};

struct PlayGateOptions {
    QStringList advisories;
    bool isTrailer = false;
    std::optional<PendingPlay> pendingPlay;
    PlaybackController *playback = nullptr;   // null: demoPlayback()
    bool shuffle = false;
    std::optional<Micros> startAt;
    int startIndex = 0;                       // clamped to the list
    PlayerOverlaySwitch *overlay = nullptr;   // null: the installed one
    std::optional<PlaybackService *> service; // not given: the controller's
    SettingsService *settings = nullptr;      // null: demoSettings()
};

// Completes when the request has played, been given up or lost its race. The
// two refusals abandon the request with a toast; any other failure abandons
// it (while it is current) and is rethrown.
QCoro::Task<> playGated(PlayGateContext context, QList<MediaItem> items, PlayGateOptions options = {});

} // namespace vel
