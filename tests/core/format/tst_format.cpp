/*
 * Compares the text formatting functions of vel with fixed expected strings, in English and
 * Persian. Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the
 * same name once per row, where QFETCH reads the columns by name. The two slots are tied only by
 * their names and by the column names and types, so a rename has to be made in both. Two slots
 * have no table: one walks a long range of dates against Qt's own calendar, the other compares
 * buffer addresses. The slots share only the two locale constants.
 */
#include "core/format/bidi.h"
#include "core/format/digits.h"
#include "core/format/html_entities.h"
#include "core/format/number_format.h"
#include "core/format/release_date.h"
#include "support/test_env.h"

#include <QCalendar>
#include <QtTest/QtTest>

using namespace vel;
using namespace Qt::StringLiterals;

namespace {
// Rows that need a region suffix or an unknown locale spell out their own tag instead of using
// these two.
const QString en = QStringLiteral("en");
const QString fa = QStringLiteral("fa");
} // namespace

// The slots carry the names of the functions they test. Inside a member function an unqualified
// call would find the slot rather than the free function, which is why the calls below are written
// with vel:: in front.
class TestFormat : public QObject {
    Q_OBJECT
private slots:
    void localizeDigits_data();
    void localizeDigits();
    void seasonEpisodeCode_data();
    void seasonEpisodeCode();
    void localizeSubtitleDigits_data();
    void localizeSubtitleDigits();
    void isolateEmbedded_data();
    void isolateEmbedded();

    void gregorianToJalali_data();
    void gregorianToJalali();
    void gregorianToJalaliAgreesWithCalendarThroughThisCentury();
    void formatReleaseDate_data();
    void formatReleaseDate();
    void formatMediumDate_data();
    void formatMediumDate();

    void formatCompactCount_data();
    void formatCompactCount();
    void formatBytes_data();
    void formatBytes();

    void unescapeHtmlEntities_data();
    void unescapeHtmlEntities();
    void unescapeWithoutAmpersandSharesTheText();
};

void TestFormat::localizeDigits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fa episode code") << "S01 E02" << fa << u"S۰۱ E۰۲"_s;
    // Only the ten digits change. The ASCII minus, point, comma and slash stay, unlike
    // formatBytes, whose Persian output also gets a Persian decimal separator.
    QTest::newRow("fa every digit, separators and signs kept")
        << "-0123456789.5,7/x" << fa << u"-۰۱۲۳۴۵۶۷۸۹.۵,۷/x"_s;
    QTest::newRow("fa with region") << "42" << "fa_IR" << u"۴۲"_s;
    QTest::newRow("fa no digits") << "abc" << fa << "abc";
    // Digits that are already Persian pass through, so localizing a text twice gives the same
    // result as doing it once.
    QTest::newRow("fa Persian digits stay") << u"۱۲"_s << fa << u"۱۲"_s;
    QTest::newRow("en unchanged") << "S01 E02" << en << "S01 E02";
    // A locale that isn't recognised falls back to the text as it came, not to an empty string.
    QTest::newRow("unknown locale unchanged") << "2019" << "xx" << "2019";
    QTest::newRow("empty") << "" << fa << "";
}

void TestFormat::localizeDigits() {
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Two entry points take the same arguments and must agree on every row, so a change to one has
    // to hold for the other.
    QCOMPARE(localizeDigitsForLocale(text, locale), expected);
    QCOMPARE(vel::localizeDigits(text, locale), expected);
}

void TestFormat::seasonEpisodeCode_data() {
    QTest::addColumn<int>("season");
    QTest::addColumn<int>("episode");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en padded") << 1 << 2 << en << "S01 E02";
    QTest::newRow("fa padded") << 1 << 2 << fa << u"S۰۱ E۰۲"_s;
    QTest::newRow("two digits") << 12 << 10 << en << "S12 E10";
    // Two is the least width, not a fixed one: 3 is padded to 03, while 105 keeps its three
    // digits.
    QTest::newRow("three digits not cut") << 3 << 105 << en << "S03 E105";
    QTest::newRow("zero") << 0 << 0 << en << "S00 E00";
}

void TestFormat::seasonEpisodeCode() {
    QFETCH(int, season);
    QFETCH(int, episode);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(vel::seasonEpisodeCode(season, episode, locale), expected);
}

void TestFormat::localizeSubtitleDigits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // The kind decides as well as the locale. Under fa the year of a movie or a series gets
    // Persian digits, while song, album, podcast and artist keep 2019 as it is.
    QTest::newRow("movie fa") << "2019" << MediaKind::Movie << fa << u"۲۰۱۹"_s;
    QTest::newRow("series fa") << "2019" << MediaKind::Series << fa << u"۲۰۱۹"_s;
    QTest::newRow("song fa") << "2019" << MediaKind::Song << fa << "2019";
    QTest::newRow("album fa") << "2019" << MediaKind::Album << fa << "2019";
    QTest::newRow("podcast fa") << "2019" << MediaKind::Podcast << fa << "2019";
    QTest::newRow("artist fa") << "2019" << MediaKind::Artist << fa << "2019";
    QTest::newRow("movie en") << "2019" << MediaKind::Movie << en << "2019";
    // An English genre beside Persian digits: each part isolated, so the
    // genre stays first in reading order.
    QTest::newRow("genre and year fa") << u"Drama · 2020"_s << MediaKind::Movie << fa
                                       << u"\u200F\u2067Drama\u2069 · \u2067۲۰۲۰\u2069"_s;
    QTest::newRow("genre and year en") << u"Drama · 2020"_s << MediaKind::Movie << en << u"Drama · 2020"_s;
    // With no digit to replace, the text comes back without any direction marks, even for a series
    // in Persian.
    QTest::newRow("no digits fa") << u"Drama · Crime"_s << MediaKind::Series << fa << u"Drama · Crime"_s;
    QTest::newRow("song line fa") << u"Artist · 2020"_s << MediaKind::Song << fa << u"Artist · 2020"_s;
}

void TestFormat::localizeSubtitleDigits() {
    QFETCH(QString, text);
    QFETCH(MediaKind, kind);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(vel::localizeSubtitleDigits(text, kind, locale), expected);
}

void TestFormat::isolateEmbedded_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // U+2068 takes its direction from the first strong letter inside. The digit 2 is not strong,
    // so the F decides and the title runs left to right.
    QTest::newRow("latin title") << u"2 Fast!"_s << u"\u20682 Fast!\u2069"_s;
    QTest::newRow("persian title") << u"گاما"_s << u"\u2068گاما\u2069"_s;
    // An empty value gets no marks, so a caller can still test the result for emptiness.
    QTest::newRow("empty") << QString() << QString();
    // Its maker's direction stands: a code left to right, a size in the
    // interface's direction, a nested whole.
    QTest::newRow("code") << u"\u2066AB12\u2069"_s << u"\u2066AB12\u2069"_s;
    QTest::newRow("size") << u"\u2067۱۲ مگابایت\u2069"_s << u"\u2067۱۲ مگابایت\u2069"_s;
    // Counting depth over this value gives 1 at the first mark, 2 at the inner one, 1 after b and
    // 0 only at the last character. One isolate therefore spans the whole value, and nothing is
    // added.
    QTest::newRow("nested whole") << u"\u2068a \u2066b\u2069 c\u2069"_s << u"\u2068a \u2066b\u2069 c\u2069"_s;
    // Two isolates side by side, or a line that merely starts with one, are
    // not one isolate: the whole goes inside another.
    QTest::newRow("two isolates") << u"\u2066a\u2069 \u2066b\u2069"_s << u"\u2068\u2066a\u2069 \u2066b\u2069\u2069"_s;
    QTest::newRow("starts with one") << u"\u2066a\u2069 b"_s << u"\u2068\u2066a\u2069 b\u2069"_s;
    // A value from outside never reaches past its isolate: an unclosed
    // initiator is closed, a stray end dropped.
    QTest::newRow("unclosed") << u"\u2066a"_s << u"\u2068\u2066a\u2069\u2069"_s;
    // If the unmatched U+2069 were kept, it would close the outer isolate after the a and leave
    // the b outside.
    QTest::newRow("stray end") << u"a\u2069 b"_s << u"\u2068a b\u2069"_s;
    // The value begins with U+200F, not with an isolate, so it is wrapped as a whole although an
    // isolate makes up the rest of it.
    QTest::newRow("marked line") << u"\u200F\u2067a\u2069"_s << u"\u2068\u200F\u2067a\u2069\u2069"_s;
}

void TestFormat::isolateEmbedded() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(vel::isolateEmbedded(value), expected);
}

void TestFormat::gregorianToJalali_data() {
    QTest::addColumn<QDate>("gregorian");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    // These four rows stand on both sides of two year ends: month 12 has 29 days in 1402 and 30 in
    // the leap year 1403. A wrong leap rule moves the first day of the next year by one.
    QTest::newRow("last day of 1402") << QDate(2024, 3, 19) << 29 << 12 << 1402;
    QTest::newRow("Nowruz 1403") << QDate(2024, 3, 20) << 1 << 1 << 1403;
    QTest::newRow("leap day 1403") << QDate(2025, 3, 20) << 30 << 12 << 1403;
    QTest::newRow("Nowruz 1404") << QDate(2025, 3, 21) << 1 << 1 << 1404;
    QTest::newRow("January") << QDate(2024, 1, 1) << 11 << 10 << 1402;
    // The first six Jalali months have 31 days, 186 in all. Counted from March 20 as day 1,
    // September 21 is day 186, the last of month 6, and the next day opens the first 30-day month.
    QTest::newRow("last 31-day month ends") << QDate(2024, 9, 21) << 31 << 6 << 1403;
    QTest::newRow("first 30-day month starts") << QDate(2024, 9, 22) << 1 << 7 << 1403;
    // February 29 has to be counted: from 10 Esfand 1378 it is 20 days to March 20, the first day
    // of 1379. Skipping it would put the later dates of that spring one day off.
    QTest::newRow("Gregorian leap day") << QDate(2000, 2, 29) << 10 << 12 << 1378;
    QTest::newRow("end of Gregorian year") << QDate(1999, 12, 31) << 10 << 10 << 1378;
}

void TestFormat::gregorianToJalali() {
    QFETCH(QDate, gregorian);
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    const JalaliDate j = vel::gregorianToJalali(gregorian.year(), gregorian.month(), gregorian.day());
    // Comparing the fields one by one makes a failure say which of day, month or year is wrong.
    QCOMPARE(j.day, day);
    QCOMPARE(j.month, month);
    QCOMPARE(j.year, year);
}

// An independent oracle for every day (month lengths, leap years, the 33-year
// cycle); the two arithmetics part only from 2058.
void TestFormat::gregorianToJalaliAgreesWithCalendarThroughThisCentury() {
    const QCalendar jalali(QCalendar::System::Jalali);
    // The end is exclusive, so the last day compared is December 31, 2057. Moving the bound
    // further makes the test fail, since the two calculations differ from then on.
    for (QDate d(1950, 1, 1); d < QDate(2058, 1, 1); d = d.addDays(1)) {
        const QCalendar::YearMonthDay expected = jalali.partsFromDate(d);
        const JalaliDate got = vel::gregorianToJalali(d.year(), d.month(), d.day());
        // A plain comparison with QFAIL lets the message name the Gregorian date, which QCOMPARE
        // would not show inside a loop. QFAIL returns from the slot, so only the first differing
        // day is reported.
        if (got.year != expected.year || got.month != expected.month || got.day != expected.day)
            QFAIL(qPrintable(QStringLiteral("%1 gave %2/%3/%4, calendar says %5/%6/%7")
                                 .arg(d.toString(Qt::ISODate))
                                 .arg(got.day).arg(got.month).arg(got.year)
                                 .arg(expected.day).arg(expected.month).arg(expected.year)));
    }
}

void TestFormat::formatReleaseDate_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fa January") << QDate(2024, 1, 1) << fa << u"۱۱ دی ۱۴۰۲"_s;
    QTest::newRow("fa Nowruz") << QDate(2024, 3, 20) << fa << u"۱ فروردین ۱۴۰۳"_s;
    QTest::newRow("fa Esfand") << QDate(2025, 3, 20) << fa << u"۳۰ اسفند ۱۴۰۳"_s;
    // The region suffix must not matter: fa_IR picks the Jalali calendar, the month names and the
    // digits just as fa does.
    QTest::newRow("fa with region") << QDate(2024, 3, 20) << "fa_IR" << u"۱ فروردین ۱۴۰۳"_s;
    QTest::newRow("en") << QDate(2024, 3, 20) << en << "Mar 20, 2024";
    QTest::newRow("en single-digit day") << QDate(2024, 1, 1) << en << "Jan 1, 2024";
    // An invalid date gives an empty string, never a placeholder or a converted zero date.
    QTest::newRow("invalid") << QDate() << fa << "";
}

void TestFormat::formatReleaseDate() {
    QFETCH(QDate, date);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(vel::formatReleaseDate(date, locale), expected);
}

// Every date but a release date: Gregorian in both languages.
void TestFormat::formatMediumDate_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en") << QDate(2024, 3, 5) << en << "Mar 5, 2024";
    // The Jalali form of this day would be 15 Esfand 1402, so the row fails if the release date
    // path is used here by mistake.
    QTest::newRow("fa Gregorian, not Jalali") << QDate(2024, 3, 5) << fa << u"۵ مارس ۲۰۲۴"_s;
    QTest::newRow("fa December") << QDate(2023, 12, 31) << fa << u"۳۱ دسامبر ۲۰۲۳"_s;
    QTest::newRow("invalid") << QDate() << en << "";
}

void TestFormat::formatMediumDate() {
    QFETCH(QDate, date);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(vel::formatMediumDate(date, locale), expected);
}

void TestFormat::formatCompactCount_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("999") << qint64(999) << en << "999";
    QTest::newRow("1000") << qint64(1000) << en << "1K";
    // Rounding to nearest would show 2K here and 1000K in the next row. Flooring never claims more
    // than the real count and never reaches the next unit early.
    QTest::newRow("1999 floors") << qint64(1999) << en << "1K";
    QTest::newRow("999999 floors") << qint64(999999) << en << "999K";
    QTest::newRow("1000000") << qint64(1000000) << en << "1M";
    // The value is above 2147483647, so a 32-bit signed step anywhere would spoil it. It also
    // shows that M is the largest unit: billions stay as thousands of M.
    QTest::newRow("beyond 32 bits") << qint64(2500000000) << en << "2500M";
    // Negative counts are not shortened, so -1500 is neither -1K nor -2K.
    QTest::newRow("negative in full") << qint64(-1500) << en << "-1500";
    // Only the digits follow the locale; the K and M suffixes stay Latin.
    QTest::newRow("fa 1000") << qint64(1000) << fa << u"۱K"_s;
    QTest::newRow("fa 999") << qint64(999) << fa << u"۹۹۹"_s;
    QTest::newRow("fa 1000000") << qint64(1000000) << fa << u"۱M"_s;
    QTest::newRow("fa negative") << qint64(-5) << fa << u"-۵"_s;
}

void TestFormat::formatCompactCount() {
    QFETCH(qint64, n);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(vel::formatCompactCount(n, locale), expected);
}

void TestFormat::formatBytes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("locale");
    // With whole set, the decimal is dropped only if the size is an exact multiple of its unit.
    // 1024 gives 1 KB, but 1025 still gives 1.0 KB, and 1536 keeps its 1.5.
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("expected");
    // The LL suffix makes the product 64-bit; 10737418240 would overflow an int before the
    // assignment.
    const qint64 tenGiB = 10LL * 1024 * 1024 * 1024;
    QTest::newRow("512") << qint64(512) << en << false << "512 B";
    QTest::newRow("1023 no grouping") << qint64(1023) << en << false << "1023 B";
    QTest::newRow("1024") << qint64(1024) << en << false << "1.0 KB";
    QTest::newRow("1024 whole") << qint64(1024) << en << true << "1 KB";
    QTest::newRow("1025 whole not whole") << qint64(1025) << en << true << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << en << false << "1.5 KB";
    QTest::newRow("1536 whole keeps decimal") << qint64(1536) << en << true << "1.5 KB";
    // 1280 / 1024 is exactly 1.25, a tie. It must go up to 1.3, where rounding halves to even
    // would give 1.2.
    QTest::newRow("half rounds up") << qint64(1280) << en << false << "1.3 KB";
    // The unit is chosen from the byte count before rounding. 1048575 is below 1048576, so it
    // stays in KB, and 1023.999 then rounds to 1024.0.
    QTest::newRow("just under a MB") << qint64(1048575) << en << false << "1024.0 KB";
    QTest::newRow("1 MB") << qint64(1048576) << en << false << "1.0 MB";
    QTest::newRow("10 GiB") << tenGiB << en << false << "10.0 GB";
    QTest::newRow("10 GiB whole") << tenGiB << en << true << "10 GB";
    // GB is the last unit, so larger sizes just grow in number.
    QTest::newRow("1 TiB stays GB") << qint64(1024) * 1024 * 1024 * 1024 << en << false << "1024.0 GB";
    QTest::newRow("zero") << qint64(0) << en << false << "0 B";
    // A negative size is shown as zero, unlike formatCompactCount, which keeps the sign.
    QTest::newRow("negative") << qint64(-5) << en << false << "0 B";
    QTest::newRow("fa 1023") << qint64(1023) << fa << false << u"۱۰۲۳ B"_s;
    // The decimal point becomes the Persian separator U+066B along with the digits, while the unit
    // stays Latin.
    QTest::newRow("fa 1024") << qint64(1024) << fa << false << u"۱٫۰ KB"_s;
    QTest::newRow("fa 1536") << qint64(1536) << fa << false << u"۱٫۵ KB"_s;
    QTest::newRow("fa 1024 whole") << qint64(1024) << fa << true << u"۱ KB"_s;
    QTest::newRow("fa 10 GiB whole") << tenGiB << fa << true << u"۱۰ GB"_s;
    QTest::newRow("fa negative") << qint64(-5) << fa << false << u"۰ B"_s;
}

void TestFormat::formatBytes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, locale);
    QFETCH(bool, whole);
    QFETCH(QString, expected);
    QCOMPARE(vel::formatBytes(bytes, locale, whole), expected);
}

void TestFormat::unescapeHtmlEntities_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("amp") << "Tom &amp; Jerry" << "Tom & Jerry";
    QTest::newRow("whole table") << "&lt;&gt;&quot;&apos;&nbsp;&amp;" << "<>\"' &";
    QTest::newRow("decimal alef") << "&#1575;" << u"\u0627"_s;
    QTest::newRow("hex lower x") << "&#x41;&#x6a;" << "Aj";
    QTest::newRow("hex upper X") << "&#X41;" << "A";
    QTest::newRow("leading zeros") << "&#0065;&#x0000041;" << "AA";
    // The same code point in hex and in decimal. It lies above U+FFFF, so each reference must
    // become a surrogate pair of two QChars.
    QTest::newRow("astral") << "&#x1F600;&#128512;" << u"\U0001F600\U0001F600"_s;
    QTest::newRow("highest code point") << "&#x10FFFF;" << u"\U0010FFFF"_s;
    // Decoded output is not scanned again. A second pass, or replacing &amp; before the other
    // names, would turn this into a bare less-than sign.
    QTest::newRow("one pass only") << "&amp;lt;" << "&lt;";
    // An ampersand that starts no reference is copied alone and the scan resumes at the next
    // character, so the second of the two before amp; can still open one.
    QTest::newRow("bare ampersand before reference") << "a && b &&amp; c" << "a && b && c";
    QTest::newRow("unknown name") << "&copy; 2024" << "&copy; 2024";
    QTest::newRow("names are case-sensitive") << "&AMP;&Lt;" << "&AMP;&Lt;";
    QTest::newRow("lone ampersand") << "a & b" << "a & b";
    // The closing semicolon is required, though HTML parsers accept some names without it.
    QTest::newRow("no semicolon") << "&amp &lt" << "&amp &lt";
    QTest::newRow("letter in decimal") << "&#1a;" << "&#1a;";
    QTest::newRow("empty numbers") << "&#;&#x;" << "&#;&#x;";
    QTest::newRow("above U+10FFFF hex") << "&#x110000;" << "&#x110000;";
    // 1114112 is 0x110000, the first number past the last code point, so this row and the one
    // above test the same limit in both notations.
    QTest::newRow("above U+10FFFF decimal") << "&#1114112;" << "&#1114112;";
    // 0xD800 is the first surrogate and 57343, or 0xDFFF, the last. Neither is a character by
    // itself, so both references stay as text.
    QTest::newRow("lone surrogates") << "&#xD800;&#57343;" << "&#xD800;&#57343;";
    QTest::newRow("NUL") << "a&#0;b&#x0;" << "a&#0;b&#x0;";
    QTest::newRow("decimal overflow") << "&#99999999999999999999999999;" << "&#99999999999999999999999999;";
    // The low 32 bits of this number are 0x41. An accumulator that wrapped around would decode it
    // as the letter A instead of leaving the text alone.
    QTest::newRow("hex overflow") << "&#xFFFFFFFFFFFFFFFF00000041;" << "&#xFFFFFFFFFFFFFFFF00000041;";
    QTest::newRow("kept and decoded mixed") << "&#x110000;&amp;&bogus;&#62;" << "&#x110000;&&bogus;>";
}

void TestFormat::unescapeHtmlEntities() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(vel::unescapeHtmlEntities(text), expected);
}

void TestFormat::unescapeWithoutAmpersandSharesTheText() {
    const QString text = QStringLiteral("plain title").toLower(); // a heap copy, not static data
    // QString shares its buffer between copies until one is changed, so equal addresses prove that
    // the function returned its argument without building a new string.
    QCOMPARE(vel::unescapeHtmlEntities(text).constData(), text.constData());
    // This text does contain an ampersand, but nothing in it decodes. The function must start a
    // new string only at the first real replacement, not at the first ampersand.
    const QString undecodable = QStringLiteral("&copy;").toLower();
    QCOMPARE(vel::unescapeHtmlEntities(undecodable).constData(), undecodable.constData());
}

// The moc include after this has to stay below the class: Q_OBJECT in a .cpp file needs its
// generated code compiled in the same unit.
VEL_TEST_MAIN_CORE(TestFormat)
#include "tst_format.moc"
