/*
 * Overloads the locale-name formatters with versions that take an AppLocalizations, leaving the
 * formatting rules in the functions they forward to. Passing localeName() instead of the object
 * selects the other overload, which is what keeps these calls from recursing. The results are
 * plain strings, so text made before a language change has to be formatted again.
 */
#pragma once
// The formatting helpers taking the texts object in force, as the views and
// players call them; each forwards the texts' locale name.

#include "app_localizations.h"
#include "core/format/bidi.h"
#include "core/format/digits.h"
#include "core/format/number_format.h"
#include "core/format/release_date.h"

namespace vel {

inline QString localizeDigits(const QString &text, const AppLocalizations &l10n) {
    return localizeDigits(text, l10n.localeName());
}
inline QString seasonEpisodeCode(int season, int episode, const AppLocalizations &l10n) {
    return seasonEpisodeCode(season, episode, l10n.localeName());
}
inline QString localizeSubtitleDigits(const QString &text, MediaKind kind, const AppLocalizations &l10n) {
    return localizeSubtitleDigits(text, kind, l10n.localeName());
}
inline QString formatReleaseDate(const QDate &date, const AppLocalizations &l10n) {
    return formatReleaseDate(date, l10n.localeName());
}
inline QString formatMediumDate(const QDate &date, const AppLocalizations &l10n) {
    return formatMediumDate(date, l10n.localeName());
}
inline QString formatCompactCount(qint64 n, const AppLocalizations &l10n) {
    return formatCompactCount(n, l10n.localeName());
}
// The default repeats the one in number_format.h; the two must change together, or the same call
// would print "10 GB" through one overload and "10.0 GB" through the other.
inline QString formatBytes(qint64 bytes, const AppLocalizations &l10n, bool wholeUnitsWithoutDecimal = false) {
    return formatBytes(bytes, l10n.localeName(), wholeUnitsWithoutDecimal);
}
inline QString isolateInDirection(const QString &text, const AppLocalizations &l10n) {
    return isolateInDirection(text, l10n.localeName());
}
inline QString joinIsolated(const QStringList &parts, const QString &separator, const AppLocalizations &l10n) {
    return joinIsolated(parts, separator, l10n.localeName());
}

} // namespace vel
