#pragma once
// Which notice card lies over the video (one at a time, the error first) and
// the label of the next-episode countdown card.

#include "core/playback/coordinators/series_navigation.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vel {

namespace PlaybackNoticeEnums {
Q_NAMESPACE
QML_ELEMENT
enum class Notice { None, Error, StepDown, Struggle };
Q_ENUM_NS(Notice)
} // namespace PlaybackNoticeEnums
using PlaybackNotice = PlaybackNoticeEnums::Notice;

PlaybackNotice chooseNotice(bool showError, bool hasStepDown, bool hasStruggle);

// "S1E3 · Pilot" / "فصل ۱ قسمت ۳ · Pilot": numbers unpadded, in the language's digits.
QString autoAdvanceLabel(const EpisodeLocation &episode, const QString &localeName);

} // namespace vel
