#pragma once
// Digits in the language in force: Persian shows its own digits wherever a
// number reaches the user, English keeps ASCII.

#include "core/models/media_kind.h"

#include <QString>

namespace vel {

// `text` with every ASCII digit replaced by the digit of the same value in the
// locale named `localeName` ("en", "fa"). Text comes back unchanged for a
// locale whose digits are ASCII or are not one contiguous run of ten.
QString localizeDigitsForLocale(const QString &text, const QString &localeName);

// The digits of the interface language `localeName`.
QString localizeDigits(const QString &text, const QString &localeName);

// "S01 E02": both numbers padded to two digits, in the language's digits.
QString seasonEpisodeCode(int season, int episode, const QString &localeName);

// The subtitle line of cards and players: only films and series localise
// their digits; a song's "2019" may be part of its title.
QString localizeSubtitleDigits(const QString &text, MediaKind kind, const QString &localeName);

} // namespace vel
