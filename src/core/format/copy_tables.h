#pragma once
// The service sends advisories, genres and quality codes as English keys; these
// turn them into what the user reads. Each falls back to the service's own
// text, so a value missing from a table is still shown.

#include <QString>
#include <QStringList>

namespace vel {

// "violence", " Drug-Use ", "flashing lights" → the label in the interface
// language ("fa" Persian, anything else English); an unknown advisory is
// returned exactly as sent.
QString localizedAdvisory(const QString &languageCode, const QString &advisory);
QStringList localizedAdvisories(const QString &languageCode, const QStringList &advisories);

// Persian genre names for a Persian interface ("Sci-Fi" → "علمی‌تخیلی");
// every other language, and a genre without a Persian name, shows the text as
// sent.
QString localizedGenre(const QString &languageCode, const QString &genre);

// A subtitle's language as the service sends it, a code ("en", "fa-IR",
// "eng") → the language's name in the interface language ("English" /
// "انگلیسی"; a language without a Persian name here keeps its English one);
// a text that is no language code is returned as sent.
QString localizedLanguageName(const QString &languageCode, const QString &language);

// "sd", "hd", "fhd" (any case, surrounding spaces ignored) → "SD - 480p",
// "HD - 720p", "FHD - 1080p" in both languages; any other code in upper case,
// spaces kept.
QString qualityLabel(const QString &code);

} // namespace vel
