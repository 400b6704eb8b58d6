/*
 * Turns a key press into an intent and the intent into a playback call. mediaKeyIntentFor rejects
 * presses with held modifiers, and MediaKeyAction::invoke checks isEnabled, looks up the skip for
 * the current item, then toggles playback or passes a signed offset to the seekBy hook.
 */
#include "media_keys.h"

#include "core/playback/control/playback_controller.h"

namespace vel {

using namespace std::chrono_literals;

std::optional<TransportSkip> TransportSkipSet::forKind(MediaKind kind) {
    switch (kind) {
    case MediaKind::Podcast: return TransportSkip{-15s, 30s};
    case MediaKind::Movie:
    case MediaKind::Series: return TransportSkip{-15s, 15s};
    default: return std::nullopt;
    }
}

bool isMediaKey(int key) {
    return key == Qt::Key_MediaTogglePlayPause || key == Qt::Key_AudioForward || key == Qt::Key_AudioRewind;
}

std::optional<MediaKeyIntent> mediaKeyIntentFor(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad flag is not a modifier the user holds.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
    switch (key) {
    case Qt::Key_MediaTogglePlayPause: return MediaKeyIntent{MediaKeyCommand::playPause};
    case Qt::Key_AudioForward: return MediaKeyIntent{MediaKeyCommand::fastForward};
    case Qt::Key_AudioRewind: return MediaKeyIntent{MediaKeyCommand::rewind};
    default: return std::nullopt;
    }
}

MediaKeyAction::MediaKeyAction(PlaybackController &playback, Hooks hooks, bool enabledFlag)
    : m_playback(playback), m_hooks(std::move(hooks)), m_enabledFlag(enabledFlag) {}

bool MediaKeyAction::isEnabled() const {
    if (!m_enabledFlag) return false;
    if (m_playback.phaseKind() == PlaybackPhaseKind::idle) return false;
    // A missing focus hook counts as no text field in focus, so the action stays enabled.
    return !(m_hooks.textInputHasFocus && m_hooks.textInputHasFocus());
}

bool MediaKeyAction::invoke(MediaKeyIntent intent) {
    if (!isEnabled()) return false;
    // A song has no entry in forKind, so it gets the 10 s fallback; rewinding a podcast passes -15
    // s.
    const TransportSkip skip = TransportSkipSet::forItem(m_playback.currentItem());
    switch (intent.command) {
    case MediaKeyCommand::playPause: m_playback.toggle(true); break;
    case MediaKeyCommand::fastForward:
        if (m_hooks.seekBy) m_hooks.seekBy(skip.forward);
        break;
    case MediaKeyCommand::rewind:
        if (m_hooks.seekBy) m_hooks.seekBy(skip.back);
        break;
    }
    // True says that the action was enabled; a skip without a seekBy hook also ends here.
    return true;
}

} // namespace vel
