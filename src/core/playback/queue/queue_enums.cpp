/*
 * Converts both enumerations to and from their value names through Qt's meta-object data, so there
 * is no separate table of names to keep in step.
 */
#include "core/playback/queue/queue_enums.h"

namespace vel {

namespace {
template<typename E>
QString nameOf(E value) {
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

template<typename E>
std::optional<E> valueOf(const QString &name) {
    // An unknown key gives -1, so the flag and not the number tells whether the name was found.
    bool ok = false;
    const int v = QMetaEnum::fromType<E>().keyToValue(name.toLatin1().constData(), &ok);
    // keyToValue also accepts "Namespace::key" spellings, which no stored record uses.
    if (!ok || name.contains(QLatin1Char(':'))) return std::nullopt;
    return static_cast<E>(v);
}
} // namespace

QString repeatModeName(RepeatMode mode) { return nameOf(mode); }
std::optional<RepeatMode> repeatModeFromName(const QString &name) { return valueOf<RepeatMode>(name); }
QString playbackIntentName(PlaybackIntent intent) { return nameOf(intent); }
std::optional<PlaybackIntent> playbackIntentFromName(const QString &name) { return valueOf<PlaybackIntent>(name); }

} // namespace vel
