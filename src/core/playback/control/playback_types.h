#pragma once
// The values the playback controller exposes: why the system paused, one
// numbered play request and the phase the player shows.

#include "core/models/media_item.h"
#include "core/playback/playback_error.h"
#include "core/playback/queue/queue_enums.h" // PlaybackIntent, persisted with the queue

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vel {

// A namespace of its own so QML reads the lower-case names as enum values.
namespace PlaybackControlEnums {
Q_NAMESPACE
QML_ELEMENT

// Why the system, not the user, paused a film or series.
enum class PlaybackPauseReason { pageHidden, overlayCollapsed };
Q_ENUM_NS(PlaybackPauseReason)

// Which of the six phases the controller is in.
enum class PlaybackPhaseKind { idle, requested, preparing, playing, paused, failed };
Q_ENUM_NS(PlaybackPhaseKind)
} // namespace PlaybackControlEnums

using PlaybackControlEnums::PlaybackPauseReason;
using PlaybackControlEnums::PlaybackPhaseKind;

// One play request. Requests are compared by identity, so they travel as
// shared pointers.
struct PlayRequest {
    int id = 0; // the controller's request sequence number when it was made
    MediaItem item;

    // "PlayRequest#<id>(<item id>)"
    QString toString() const;
};
using PlayRequestPtr = std::shared_ptr<const PlayRequest>;

// The phase the player shows, derived from the controller's state on every
// read. Only `requested` and `preparing` carry a request; only `failed`
// carries an item, a code and an occurrence.
class PlaybackPhase {
public:
    static PlaybackPhase idle() { return PlaybackPhase(PlaybackPhaseKind::idle); }
    static PlaybackPhase requested(PlayRequestPtr request);
    static PlaybackPhase preparing(PlayRequestPtr request);
    static PlaybackPhase playing() { return PlaybackPhase(PlaybackPhaseKind::playing); }
    static PlaybackPhase paused() { return PlaybackPhase(PlaybackPhaseKind::paused); }
    static PlaybackPhase failed(MediaItem item, std::optional<PlaybackErrorCode> code, int occurrence);

    PlaybackPhaseKind kind() const { return m_kind; }
    const PlayRequestPtr &request() const { return m_request; }
    // The item about to play while a request is pending; nothing otherwise.
    std::optional<MediaItem> pendingItem() const;
    const std::optional<MediaItem> &failedItem() const { return m_item; }
    const std::optional<PlaybackErrorCode> &code() const { return m_code; }
    int occurrence() const { return m_occurrence; }

    // Whether this phase is a pending request that holds this very request.
    bool holds(const PlayRequestPtr &request) const;

    bool operator==(const PlaybackPhase &) const = default;

private:
    explicit PlaybackPhase(PlaybackPhaseKind kind) : m_kind(kind) {}

    PlaybackPhaseKind m_kind;
    PlayRequestPtr m_request;
    std::optional<MediaItem> m_item;
    std::optional<PlaybackErrorCode> m_code;
    int m_occurrence = 0;
};

// One measured playback start: tap to first audible progress.
struct PlaybackStartSample {
    MediaItem item;
    std::chrono::microseconds elapsed{0};
    bool cold = false; // the first sample of the process

    // "PlaybackStartSample(<id>, <ms> ms, cold: <true|false>)"
    QString toString() const;
};

} // namespace vel
