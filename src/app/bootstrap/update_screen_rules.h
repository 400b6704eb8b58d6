#pragma once
// The text rules of the update screen: which release note to show in the
// reader's language, how a note splits into bullets, how a version reads in
// Persian and where the two web links lead. The screen itself only lays out.

#include "core/version/semver.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vel {

// True when the text holds at least one letter of the Arabic-script blocks
// Persian is written in.
bool isPersianText(const QString &text);
// The first non-blank note (trimmed) written in the reader's script ("fa":
// Persian, else any other), else the first non-blank note; none when all are
// blank.
std::optional<QString> pickReleaseNotes(const QStringList &notes, const QString &languageCode);
// Lines or "•" items when the note has them, else its sentences; one leading
// "- " or "* " list marker dropped from each, blanks left out.
QStringList splitReleaseNotes(const QString &text);
// "1.2.3-beta.1" as is; in Persian the numbers in Persian digits joined by
// "٫", the pre-release part unchanged.
QString formatUpdateVersion(const SemVer &version, const QString &languageCode);
// The public site's release notes and help pages in the reader's language.
QUrl updateReleasesUrl(const QString &languageCode);
QUrl updateHelpUrl(const QString &languageCode);

} // namespace vel
