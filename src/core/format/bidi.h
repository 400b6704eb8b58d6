#pragma once
// Lines that join runs of different scripts: an English genre beside Persian
// digits, a size with its Latin unit, a title inside a sentence. Without
// isolation the bidirectional algorithm lets neighbouring runs pull digits
// and separators across each other ("۲ فصل" after "Drama" shows as "فصل ۲");
// each run wrapped in a Unicode directional isolate keeps its place and its
// own order.

#include <QString>
#include <QStringList>

namespace vel {

// U+2066 text U+2069: codes, bot names and "@" names, always left to right.
QString ltrIsolate(const QString &text);
// U+2068 text U+2069: free-form names, in the direction of their first letter.
QString autoIsolate(const QString &text);

// A value set inside a sentence of the interface: a title, a name, a code, a
// size. Every text with arguments passes its values through here, so a Latin
// title at the start of a Persian sentence no longer decides the sentence's
// direction (the first strong letter outside isolates does), and the title
// keeps its own order (a first-strong isolate: "2 Fast!" stays "2 Fast!",
// where a right-to-left isolate would show "!Fast 2"). A value that is
// already one isolate keeps the direction its maker chose (a code set left to
// right, a size in the interface's direction); an empty value stays empty.
QString isolateEmbedded(const QString &value);

// Whether the interface language `localeName` ("en", "fa") reads right to left.
bool isRightToLeftLanguage(const QString &localeName);
// `text` isolated in the interface's direction: U+2067 (right to left) or
// U+2066, the text, U+2069.
QString isolateInDirection(const QString &text, const QString &localeName);
// A line of parts in the interface's direction: a direction mark (U+200F or
// U+200E, so a line that starts with digits or Latin text still takes the
// interface's direction), then each part that holds more than white space,
// isolated in that direction, joined by `separator`. Empty when no part is
// left.
QString joinIsolated(const QStringList &parts, const QString &separator, const QString &localeName);
} // namespace vel
