#include "core/format/release_date.h"

#include "core/format/digits.h"

#include <QLocale>

#include <array>

namespace vel {

namespace {

constexpr std::array<const char16_t *, 12> kPersianMonths{
    u"فروردین", u"اردیبهشت", u"خرداد", u"تیر",  u"مرداد", u"شهریور",
    u"مهر",     u"آبان",     u"آذر",   u"دی",   u"بهمن",  u"اسفند",
};

constexpr std::array<qint64, 12> kDaysBeforeMonth{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Floor division and modulo, so that years before 1 still give a date in
// range instead of a negative day or month.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
qint64 floorMod(qint64 a, qint64 b) {
    return a - floorDiv(a, b) * b;
}

} // namespace

JalaliDate gregorianToJalali(int year, int month, int day) {
    // A month outside 1..12 rolls into the neighbouring years rather than
    // reading past the table.
    qint64 gy = qint64(year) + floorDiv(qint64(month) - 1, 12);
    const qint64 gm = floorMod(qint64(month) - 1, 12) + 1;

    const qint64 gy2 = gm > 2 ? gy + 1 : gy;
    qint64 days = 355666 + 365 * gy + floorDiv(gy2 + 3, 4) - floorDiv(gy2 + 99, 100) + floorDiv(gy2 + 399, 400) +
                  day + kDaysBeforeMonth[size_t(gm - 1)];
    qint64 jy = -1595 + 33 * floorDiv(days, 12053);
    days = floorMod(days, 12053);
    jy += 4 * (days / 1461);
    days %= 1461;
    if (days > 365) {
        jy += (days - 1) / 365;
        days = (days - 1) % 365;
    }
    JalaliDate out;
    if (days < 186) {
        out.month = int(1 + days / 31);
        out.day = int(1 + days % 31);
    } else {
        out.month = int(7 + (days - 186) / 30);
        out.day = int(1 + (days - 186) % 30);
    }
    out.year = int(jy);
    return out;
}

QString formatReleaseDate(const QDate &date, const QString &localeName) {
    if (!date.isValid()) return {};
    if (localeName.startsWith(u"fa")) {
        const JalaliDate j = gregorianToJalali(date.year(), date.month(), date.day());
        const QString text = QString::number(j.day) + u' ' + QString::fromUtf16(kPersianMonths[size_t(j.month - 1)]) +
                             u' ' + QString::number(j.year);
        return localizeDigits(text, localeName);
    }
    return formatMediumDate(date, localeName);
}

QString formatMediumDate(const QDate &date, const QString &localeName) {
    if (!date.isValid()) return {};
    // QLocale has no skeletons: each language's "yMMMd" pattern is spelled
    // out (Persian "d LLL y"; Qt's short Persian month names are the
    // stand-alone ones).
    if (localeName.startsWith(u"fa")) {
        static const QLocale persian(QLocale::Persian, QLocale::Iran);
        return localizeDigits(persian.toString(date, QStringLiteral("d MMM yyyy")), localeName);
    }
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(date, QStringLiteral("MMM d, yyyy"));
}

} // namespace vel
