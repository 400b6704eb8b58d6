#pragma once
// The queue's persisted enumerations. Both are stored by value name, so the
// names are part of the stored record and must not be renamed.

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vel {

// A namespace rather than a gadget: QML reads lower-case names on a namespace
// type as enum values.
namespace PlaybackQueueEnums {
Q_NAMESPACE
QML_ELEMENT

enum class RepeatMode { off, one, all };
Q_ENUM_NS(RepeatMode)

// What the user last asked for; recovery reads it, so it outlives a restart.
enum class PlaybackIntent { playing, userPaused, stopped };
Q_ENUM_NS(PlaybackIntent)
} // namespace PlaybackQueueEnums

using PlaybackQueueEnums::PlaybackIntent;
using PlaybackQueueEnums::RepeatMode;

QString repeatModeName(RepeatMode mode);
// Nothing for a name that is no value (names are case-sensitive).
std::optional<RepeatMode> repeatModeFromName(const QString &name);
QString playbackIntentName(PlaybackIntent intent);
std::optional<PlaybackIntent> playbackIntentFromName(const QString &name);

} // namespace vel
