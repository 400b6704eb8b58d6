#pragma once
// The dates the app shows (releases, a device's last activity, the day a
// Telegram chat was linked): Jalali with Persian month names for Persian, the
// Gregorian "Mar 20, 2024" form for English.

#include <QDate>
#include <QString>

namespace vel {

struct JalaliDate {
    int day = 1;   // 1..31
    int month = 1; // 1..12
    int year = 1;
    friend bool operator==(const JalaliDate &, const JalaliDate &) = default;
};

// The Jalali date of a proleptic Gregorian date. Uses the fixed 33-year-cycle
// arithmetic rather than QCalendar's Jalali system, which starts to disagree
// with it from 2058 on; every client must show the same day for a date.
JalaliDate gregorianToJalali(int year, int month, int day);

// `date`'s own fields, never shifted by a time zone. Persian ("fa…"):
// day, month name and year of the Jalali calendar in Persian digits
// ("۱۱ دی ۱۴۰۲"); anything else: English "Jan 1, 2024". An invalid date
// gives an empty text.
QString formatReleaseDate(const QDate &date, const QString &localeName);

// The interface language's medium date ("yMMMd": abbreviated month, day and
// year in the language's order) on the Gregorian calendar in both languages:
// English "Mar 5, 2024", Persian "۵ مارس ۲۰۲۴".
// An invalid date gives an empty text.
QString formatMediumDate(const QDate &date, const QString &localeName);

} // namespace vel
