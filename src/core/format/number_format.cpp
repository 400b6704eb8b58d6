/*
 * Shortens counts and sizes by two routes: formatCompactCount() divides integers and passes ASCII
 * text to localizeDigits(), while formatBytes() divides doubles and lets QLocale write digits and
 * decimal separator.
 */
#include "core/format/number_format.h"

#include "core/format/digits.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace vel {

namespace {
// The locale's number format for the patterns "0" and "0.0": its digits and
// decimal separator, but no group separators ("1023 B", not "1,023 B").
QLocale plainNumberLocale(const QString &localeName) {
    QLocale locale(localeName);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

QString formatCompactCount(qint64 n, const QString &localeName) {
    QString text;
    if (n < 1000)
        text = QString::number(n);
    else if (n < 1000000)
        text = QString::number(n / 1000) + u'K';
    else
        text = QString::number(n / 1000000) + u'M';
    return localizeDigits(text, localeName);
}

QString formatBytes(qint64 bytes, const QString &localeName, bool wholeUnitsWithoutDecimal) {
    static constexpr std::array<const char16_t *, 4> kUnits{u"B", u"KB", u"MB", u"GB"};
    const QLocale locale = plainNumberLocale(localeName);
    if (bytes < 0) return locale.toString(0LL) + QLatin1String(" B");

    double value = double(bytes);
    size_t unit = 0;
    // 1536 bytes take one step, to 1.5 and "KB". The bound 3 is the last index of kUnits, so
    // larger sizes stay in GB.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Wholeness is tested before rounding: 1025 bytes is not a whole number of KB and shows as
    // "1.0 KB" even with the flag set.
    QString number;
    if (unit == 0)
        number = locale.toString(bytes);
    else if (wholeUnitsWithoutDecimal && value == std::floor(value))
        number = locale.toString(value, 'f', 0);
    else
        number = locale.toString(value, 'f', 1);
    return number + u' ' + QString::fromUtf16(kUnits[unit]);
}

} // namespace vel
