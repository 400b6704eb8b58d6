#pragma once
// Pieces the generated text classes are built from, and the way code outside
// the views reaches the texts of the language in force.

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <utility>

namespace vel {
class AppLocalizations;
}

namespace vel::l10n {

// Replaces each "{name}" in `pattern` by its value, in one pass, so a value
// that itself contains braces is never substituted again.
QString fill(QStringView pattern, std::initializer_list<std::pair<QStringView, QString>> values);

// A count as the language's compact number format writes it ("1.5K",
// "۱٫۵ هزار"), Persian digits for Persian.
QString pluralCount(qint64 n, QStringView language);
// The plural category of `n` by the language's rules: "zero", "one", "two",
// "few", "many" or "other".
QString pluralCategory(qint64 n, QStringView language);

} // namespace vel::l10n

namespace vel {
// The texts of the language in force (Persian when the language setting is
// "fa", English otherwise), for code that runs outside the views.
const AppLocalizations &currentLocalizations();
} // namespace vel
