// Texts that need more than substituting arguments into a wording.
#include "app_localizations.h"

#include <QHash>
#include <QLocale>

namespace vel {

namespace {

// Speeds are shown the same way in both languages: ASCII digits, at least
// one fractional digit ("1.0x", "1.25x").
QString speedText(double speed) {
    // The shortest form that still reads back as the same number: 1.25 gives "1.25", but 1.0 gives
    // just "1". The C locale keeps the digits ASCII and the separator a point.
    QString text = QLocale::c().toString(speed, 'f', QLocale::FloatingPointShortest);
    // Completes whole speeds, so "2" becomes "2.0" and then "2.0x", while "1.25" already has its
    // point.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

// Points at string literals, which live as long as the program, so entries own nothing and copy
// cheaply. Both must be null-terminated, as the lookups pass no length.
struct CountryName {
    const char16_t *english;
    const char16_t *persian;
};

// Built at the first call and then shared by both languages. One row holds both names, so a new
// country cannot be added for one language alone.
const QHash<QString, CountryName> &countries() {
    static const QHash<QString, CountryName> table{
        {QStringLiteral("IR"), {u"Iran", u"ایران"}},
        {QStringLiteral("AF"), {u"Afghanistan", u"افغانستان"}},
        {QStringLiteral("TJ"), {u"Tajikistan", u"تاجیکستان"}},
        {QStringLiteral("AZ"), {u"Azerbaijan", u"جمهوری آذربایجان"}},
        {QStringLiteral("AM"), {u"Armenia", u"ارمنستان"}},
        {QStringLiteral("TR"), {u"Turkey", u"ترکیه"}},
        {QStringLiteral("IQ"), {u"Iraq", u"عراق"}},
        {QStringLiteral("AE"), {u"United Arab Emirates", u"امارات متحده عربی"}},
        {QStringLiteral("US"), {u"United States", u"ایالات متحده"}},
        {QStringLiteral("CA"), {u"Canada", u"کانادا"}},
        {QStringLiteral("GB"), {u"United Kingdom", u"بریتانیا"}},
        {QStringLiteral("DE"), {u"Germany", u"آلمان"}},
        {QStringLiteral("FR"), {u"France", u"فرانسه"}},
        {QStringLiteral("IT"), {u"Italy", u"ایتالیا"}},
        {QStringLiteral("ES"), {u"Spain", u"اسپانیا"}},
        {QStringLiteral("NL"), {u"Netherlands", u"هلند"}},
        {QStringLiteral("SE"), {u"Sweden", u"سوئد"}},
        {QStringLiteral("NO"), {u"Norway", u"نروژ"}},
        {QStringLiteral("DK"), {u"Denmark", u"دانمارک"}},
        {QStringLiteral("AT"), {u"Austria", u"اتریش"}},
        {QStringLiteral("CH"), {u"Switzerland", u"سوئیس"}},
        {QStringLiteral("BE"), {u"Belgium", u"بلژیک"}},
        {QStringLiteral("AU"), {u"Australia", u"استرالیا"}},
        {QStringLiteral("RU"), {u"Russia", u"روسیه"}},
        {QStringLiteral("IN"), {u"India", u"هند"}},
        {QStringLiteral("JP"), {u"Japan", u"ژاپن"}},
        {QStringLiteral("KR"), {u"South Korea", u"کره جنوبی"}},
        {QStringLiteral("BR"), {u"Brazil", u"برزیل"}},
        {QStringLiteral("GR"), {u"Greece", u"یونان"}},
        {QStringLiteral("IE"), {u"Ireland", u"ایرلند"}},
    };
    return table;
}

} // namespace

// Both languages go through the same helper, which is what keeps Persian digits out of the Persian
// menu.
QString AppLocalizationsEn::speedMenuValue(double speed) const { return speedText(speed); }
QString AppLocalizationsFa::speedMenuValue(double speed) const { return speedText(speed); }

// The code is matched exactly, letter case included; unknown codes are shown as sent.
QString AppLocalizationsEn::artistCountryName(const QString &code) const {
    // "IR" gives "Iran", whereas "ir" finds nothing and comes back as "ir".
    auto it = countries().constFind(code);
    return it == countries().cend() ? code : QString::fromUtf16(it->english);
}
QString AppLocalizationsFa::artistCountryName(const QString &code) const {
    // The same table read through its Persian column; a code without a row, such as "ZZ", stays in
    // Latin letters here too.
    auto it = countries().constFind(code);
    return it == countries().cend() ? code : QString::fromUtf16(it->persian);
}

} // namespace vel
