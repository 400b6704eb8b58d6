#pragma once
// The keyboard's media keys inside the application: which keys they are, how
// far a skip goes for each kind of item, and the action they trigger. The
// bindings exist but nothing turns them on: outside the application the
// desktop media session is what answers those keys.

#include "core/models/media_item.h"
#include "core/utils/clock.h"

#include <Qt>

#include <functional>
#include <optional>

namespace vel {

class PlaybackController;

enum class MediaKeyCommand { playPause, fastForward, rewind };

struct MediaKeyIntent {
    MediaKeyCommand command;
};

struct TransportSkip {
    Micros back;
    Micros forward;
    bool operator==(const TransportSkip &) const = default;
};

// The skip offsets of the player's transport controls and the media keys.
struct TransportSkipSet {
    static constexpr TransportSkip kFallback{Micros(-10'000'000), Micros(10'000'000)};
    // None for kinds without an entry; callers then use kFallback.
    static std::optional<TransportSkip> forKind(MediaKind kind);
    static TransportSkip forItem(const MediaItem &item) { return forKind(item.kind()).value_or(kFallback); }
};

bool isMediaKey(int key);
// A single media key without modifiers (key repeats included).
std::optional<MediaKeyIntent> mediaKeyIntentFor(int key, Qt::KeyboardModifiers modifiers);

class MediaKeyAction {
public:
    struct Hooks {
        // The seek debouncer's seekBy.
        std::function<void(Micros offset)> seekBy;
        // Whether an editable text field (or something inside one) holds the focus.
        std::function<bool()> textInputHasFocus;
    };

    MediaKeyAction(PlaybackController &playback, Hooks hooks, bool enabledFlag = false);

    void setEnabledFlag(bool on) { m_enabledFlag = on; }
    bool isEnabled() const;
    // False when the action is not enabled.
    bool invoke(MediaKeyIntent intent);

private:
    PlaybackController &m_playback;
    Hooks m_hooks;
    bool m_enabledFlag;
};

} // namespace vel
