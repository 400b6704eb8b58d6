#include "playback_notices.h"

#include "core/format/bidi.h"
#include "core/format/digits.h"

namespace vel {

PlaybackNotice chooseNotice(bool showError, bool hasStepDown, bool hasStruggle) {
    if (showError)
        return PlaybackNotice::Error;
    if (hasStepDown)
        return PlaybackNotice::StepDown;
    if (hasStruggle)
        return PlaybackNotice::Struggle;
    return PlaybackNotice::None;
}

QString autoAdvanceLabel(const EpisodeLocation &location, const QString &localeName) {
    const Episode &e = location.episode();
    const QString code = localeName == QLatin1String("fa")
                             ? QStringLiteral("فصل %1 قسمت %2").arg(e.seasonNumber()).arg(e.episodeNumber())
                             : QStringLiteral("S%1E%2").arg(e.seasonNumber()).arg(e.episodeNumber());
    return joinIsolated({localizeDigits(code, localeName), autoIsolate(e.title())}, QStringLiteral(" · "), localeName);
}

} // namespace vel
