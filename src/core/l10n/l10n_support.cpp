/*
 * Fills placeholders in wordings, formats and classifies counts through ICU, and hands out the
 * texts of the current language. The two count functions take their language as an argument and
 * share formatters that are built for both languages at the first use. currentLocalizations asks
 * the application language on each call instead, so a reference kept across a switch still gives
 * the old language.
 */
#include "core/l10n/l10n_support.h"

#include "app_localizations.h"
#include "core/l10n/app_language.h"

#include <unicode/compactdecimalformat.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

namespace vel::l10n {

QString fill(QStringView pattern, std::initializer_list<std::pair<QStringView, QString>> values) {
    QString out;
    out.reserve(pattern.size() + 16);
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('{')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 1);
            // Without a closing brace the index is -1 and the "{" is copied as ordinary text. The
            // same happens to a name that has no value, so "{x}" stays visible as written.
            if (close > i) {
                const QStringView name = pattern.mid(i + 1, close - i - 1);
                bool replaced = false;
                for (const auto &[key, value] : values) {
                    if (key == name) {
                        out += value;
                        replaced = true;
                        break;
                    }
                }
                if (replaced) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

namespace {

icu::Locale icuLocale(QStringView language) {
    return language == u"fa" ? icu::Locale("fa") : icu::Locale("en");
}

QString fromIcu(const icu::UnicodeString &s) {
    // Both sides store 16-bit units. The length is passed because the ICU buffer need not be
    // null-terminated.
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

struct Formatters {
    std::unique_ptr<icu::CompactDecimalFormat> compact;
    std::unique_ptr<icu::PluralRules> rules;
};

const Formatters &formattersFor(QStringView language) {
    static Formatters en, fa;
    static bool made = false;
    if (!made) {
        made = true;
        for (auto [f, lang] : {std::pair{&en, u"en"}, std::pair{&fa, u"fa"}}) {
            UErrorCode status = U_ZERO_ERROR;
            f->compact.reset(icu::CompactDecimalFormat::createInstance(icuLocale(lang), UNUM_SHORT, status));
            if (U_FAILURE(status)) f->compact.reset();
            // ICU calls return at once when the status already holds a failure, so an earlier one
            // would also cost the plural rules.
            status = U_ZERO_ERROR;
            f->rules.reset(icu::PluralRules::forLocale(icuLocale(lang), status));
            if (U_FAILURE(status)) f->rules.reset();
        }
    }
    return language == u"fa" ? fa : en;
}

} // namespace

QString pluralCount(qint64 n, QStringView language) {
    const auto &f = formattersFor(language);
    // Without a formatter, 1500 is written out as "1500", in ASCII digits for either language.
    if (!f.compact) return QString::number(n);
    icu::UnicodeString out;
    f.compact->format(static_cast<int64_t>(n), out);
    return fromIcu(out);
}

QString pluralCategory(qint64 n, QStringView language) {
    const auto &f = formattersFor(language);
    if (!f.rules) return n == 1 ? QStringLiteral("one") : QStringLiteral("other");
    // The rules are asked with a 32-bit number; 3,000,000,000 is classified as 2,147,483,647
    // rather than wrapping to a negative.
    return fromIcu(f.rules->select(static_cast<int32_t>(std::clamp<qint64>(n, INT32_MIN, INT32_MAX))));
}

} // namespace vel::l10n

namespace vel {

const AppLocalizations &currentLocalizations() {
    static const AppLocalizationsEn en;
    static const AppLocalizationsFa fa;
    if (appLanguage().isPersian()) return fa;
    return en;
}

} // namespace vel
