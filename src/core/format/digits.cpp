#include "core/format/digits.h"

#include "core/format/bidi.h"

#include <QLocale>

namespace vel {

namespace {
bool hasAsciiDigit(const QString &text) {
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') return true;
    return false;
}
} // namespace

QString localizeDigitsForLocale(const QString &text, const QString &localeName) {
    if (!hasAsciiDigit(text)) return text;
    // The locale data decides; mapping digit by digit is only sound when its
    // ten digits are one run of consecutive code units.
    const QLocale locale(localeName);
    const QString zero = locale.toString(0LL);
    const QString nine = locale.toString(9LL);
    if (zero == u"0" || zero.size() != 1 || nine.size() != 1) return text;
    if (nine.at(0).unicode() - zero.at(0).unicode() != 9) return text;

    QString out = text;
    const char16_t base = zero.at(0).unicode();
    for (QChar &c : out) {
        if (c >= u'0' && c <= u'9') c = QChar(char16_t(base + (c.unicode() - u'0')));
    }
    return out;
}

QString localizeDigits(const QString &text, const QString &localeName) {
    return localizeDigitsForLocale(text, localeName);
}

QString seasonEpisodeCode(int season, int episode, const QString &localeName) {
    const auto two = [](int n) { return QString::number(n).rightJustified(2, u'0'); };
    return localizeDigits(QLatin1String("S") + two(season) + QLatin1String(" E") + two(episode), localeName);
}

QString localizeSubtitleDigits(const QString &text, MediaKind kind, const QString &localeName) {
    switch (kind) {
    case MediaKind::Movie:
    case MediaKind::Series: break;
    case MediaKind::Song:
    case MediaKind::Album:
    case MediaKind::Podcast:
    case MediaKind::Artist: return text;
    }
    const QString localized = localizeDigits(text, localeName);
    // The service joins a genre and a year or a season count with " · ". Once
    // the digits are Persian, the English genre beside them pulls the whole
    // line into left-to-right order; each part isolated keeps its place.
    static const QString separator = QStringLiteral(" \u00B7 ");
    if (localized == text || !isRightToLeftLanguage(localeName) || !localized.contains(separator)) return localized;
    return joinIsolated(localized.split(separator), separator, localeName);
}

} // namespace vel
