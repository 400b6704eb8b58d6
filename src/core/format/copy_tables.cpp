/*
 * Turns the service's keys into display text. Advisories and genres are each reduced to a
 * normalised key, looked up in a constant table and returned as sent when no row matches, so table
 * keys must be spelled the way their normaliser spells its result. Language codes are resolved
 * through QLocale, and quality codes by direct comparison. The tables built at run time are
 * function-local statics, filled on first use and only read afterwards.
 */
#include "core/format/copy_tables.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace vel {

namespace {

struct AdvisoryLabel {
    const char16_t *key;
    const char16_t *english;
    const char16_t *persian;
};

// Keys must have the form advisoryKey() produces: lower case, one underscore between words. The
// array size has to follow the rows: too many rows fail to compile, too few leave null entries at
// the end.
constexpr std::array<AdvisoryLabel, 6> kAdvisories{{
    {u"violence", u"Violence", u"خشونت"},
    {u"language", u"Language", u"الفاظ نامناسب"},
    {u"drug_use", u"Drug use", u"مصرف مواد مخدر"},
    {u"fear", u"Frightening scenes", u"صحنه\u200Cهای ترسناک"},
    {u"nudity", u"Nudity", u"برهنگی"},
    {u"flashing_lights", u"Flashing lights", u"نورهای چشمک\u200Cزن"},
}};

// Keys must be spelled as genreKey() leaves them, lower case without separators. Synonyms need
// rows of their own, as "scifi" and "sciencefiction" have.
const QHash<QString, QString> &persianGenres() {
    // The lambda runs once, on the first call; C++ guarantees a single initialisation even when
    // first calls coincide.
    static const QHash<QString, QString> table = [] {
        static constexpr std::pair<const char16_t *, const char16_t *> rows[] = {
            {u"action", u"اکشن"},
            {u"adventure", u"ماجراجویی"},
            {u"animation", u"انیمیشن"},
            {u"anime", u"انیمه"},
            {u"biography", u"زندگی\u200Cنامه"},
            {u"comedy", u"کمدی"},
            {u"crime", u"جنایی"},
            {u"cyberpunk", u"سایبرپانک"},
            {u"darkcomedy", u"کمدی سیاه"},
            {u"documentary", u"مستند"},
            {u"drama", u"درام"},
            {u"dystopian", u"دیستوپیایی"},
            {u"electronic", u"الکترونیک"},
            {u"espionage", u"جاسوسی"},
            {u"family", u"خانوادگی"},
            {u"fantasy", u"فانتزی"},
            {u"fiction", u"داستانی"},
            {u"heist", u"سرقت"},
            {u"history", u"تاریخی"},
            {u"horror", u"ترسناک"},
            {u"indie", u"ایندی"},
            {u"legaldrama", u"درام حقوقی"},
            {u"martialarts", u"رزمی"},
            {u"medicaldrama", u"درام پزشکی"},
            {u"music", u"موسیقی"},
            {u"musical", u"موزیکال"},
            {u"mystery", u"معمایی"},
            {u"news", u"اخبار"},
            {u"noir", u"نوآر"},
            {u"paranormal", u"فراطبیعی"},
            {u"politicaldrama", u"درام سیاسی"},
            {u"pop", u"پاپ"},
            {u"postapocalyptic", u"پسا\u200Cآخرالزمانی"},
            {u"psychologicalthriller", u"هیجان\u200Cانگیز روان\u200Cشناختی"},
            {u"reality", u"واقع\u200Cنما"},
            {u"realitytv", u"واقع\u200Cنما"},
            {u"rock", u"راک"},
            {u"romance", u"عاشقانه"},
            {u"romanticcomedy", u"کمدی عاشقانه"},
            {u"satire", u"هجو"},
            {u"science", u"علمی"},
            {u"sciencefiction", u"علمی\u200Cتخیلی"},
            {u"scifi", u"علمی\u200Cتخیلی"},
            {u"sitcom", u"کمدی موقعیت"},
            {u"slasher", u"اسلشر"},
            {u"spaceopera", u"اپرای فضایی"},
            {u"sport", u"ورزشی"},
            {u"spy", u"جاسوسی"},
            {u"steampunk", u"استیمپانک"},
            {u"superhero", u"ابرقهرمانی"},
            {u"supernatural", u"ماوراءطبیعی"},
            {u"synthwave", u"سینت\u200Cویو"},
            {u"talkshow", u"گفت\u200Cوگومحور"},
            {u"teendrama", u"درام نوجوانان"},
            {u"thriller", u"هیجان\u200Cانگیز"},
            {u"truecrime", u"جنایی واقعی"},
            {u"vampire", u"خون\u200Cآشام"},
            {u"war", u"جنگی"},
            {u"western", u"وسترن"},
            {u"zombie", u"زامبی"},
        };
        QHash<QString, QString> h;
        // insert() overwrites, so of two rows with the same key the later one would win.
        for (const auto &[key, name] : rows) h.insert(QString::fromUtf16(key), QString::fromUtf16(name));
        return h;
    }();
    return table;
}

// An exact match: "fa-IR" or "FA" counts as not Persian, so callers pass the bare lower-case code.
bool isPersian(const QString &languageCode) {
    return languageCode == u"fa";
}

// Trimmed, lower-cased, each run of white space or "-" as one "_": the service
// writes the same advisory as "Drug-Use", "drug use" or "drug_use".
QString advisoryKey(const QString &advisory) {
    // Trimming comes first so that outer spaces don't turn into underscores: " Drug-Use " gives
    // "drug_use", not "_drug_use_".
    const QString lower = advisory.trimmed().toLower();
    QString key;
    key.reserve(lower.size());
    bool inRun = false;
    for (QChar c : lower) {
        if (c.isSpace() || c == u'-') {
            // Only the first character of a run writes the underscore, so "drug - use" still gives
            // "drug_use". An underscore already in the input is copied as an ordinary character
            // and ends the run.
            if (!inRun) key += u'_';
            inRun = true;
        } else {
            key += c;
            inRun = false;
        }
    }
    return key;
}

// Genres lose every separator: "Sci-Fi", "sci fi" and "Sci_Fi" are one key.
QString genreKey(const QString &genre) {
    const QString lower = genre.trimmed().toLower();
    QString key;
    key.reserve(lower.size());
    for (QChar c : lower) {
        // A combined genre is not split: "Action & Adventure" becomes "actionadventure", which has
        // no row and is therefore shown as sent.
        if (c.isSpace() || c == u'/' || c == u'&' || c == u'_' || c == u'-') continue;
        key += c;
    }
    return key;
}

} // namespace

QString localizedAdvisory(const QString &languageCode, const QString &advisory) {
    const QString key = advisoryKey(advisory);
    for (const AdvisoryLabel &row : kAdvisories) {
        // The language only picks the column, so an English interface also gets the table's
        // spelling: "drug-use" is shown as "Drug use".
        if (key == QStringView(row.key)) return QString::fromUtf16(isPersian(languageCode) ? row.persian : row.english);
    }
    return advisory;
}

// Gives one label per advisory in the same order, unknown and repeated ones included, so indexes
// match the input.
QStringList localizedAdvisories(const QString &languageCode, const QStringList &advisories) {
    QStringList out;
    out.reserve(advisories.size());
    for (const QString &advisory : advisories) out.append(localizedAdvisory(languageCode, advisory));
    return out;
}

QString localizedGenre(const QString &languageCode, const QString &genre) {
    if (!isPersian(languageCode)) return genre;
    // The fallback is the genre as sent, not its key, so an unknown genre keeps its capitals and
    // separators.
    return persianGenres().value(genreKey(genre), genre);
}

QString localizedLanguageName(const QString &languageCode, const QString &language) {
    // Keyed by QLocale's language value rather than by code, so "en" and "eng" reach the same row.
    static const QHash<QLocale::Language, const char16_t *> persianNames{
        {QLocale::English, u"انگلیسی"},   {QLocale::Persian, u"فارسی"},      {QLocale::Arabic, u"عربی"},
        {QLocale::Turkish, u"ترکی"},       {QLocale::French, u"فرانسوی"},     {QLocale::German, u"آلمانی"},
        {QLocale::Spanish, u"اسپانیایی"},  {QLocale::Italian, u"ایتالیایی"},  {QLocale::Russian, u"روسی"},
        {QLocale::Chinese, u"چینی"},       {QLocale::Japanese, u"ژاپنی"},     {QLocale::Korean, u"کره\u200Cای"},
        {QLocale::Hindi, u"هندی"},         {QLocale::Portuguese, u"پرتغالی"}, {QLocale::Kurdish, u"کردی"},
    };
    // Only a code, with a region or script at most: "English" or "Persian
    // (forced)" is a name the service chose and stays as sent.
    static const QRegularExpression codeShape(QStringLiteral("^([A-Za-z]{2,3})([-_][A-Za-z0-9]{2,8})*$"));
    const QRegularExpressionMatch code = codeShape.match(language.trimmed());
    if (!code.hasMatch()) return language;
    // Only the first part of the code counts: "fa-IR" captures "fa", and the region or script is
    // dropped.
    const QLocale::Language known = QLocale::codeToLanguage(code.captured(1).toLower());
    // A short word can have the shape of a code without naming a language; QLocale then answers
    // AnyLanguage, and the text stays as sent.
    if (known == QLocale::AnyLanguage || known == QLocale::C) return language;
    // cend() stands for both a non-Persian interface and a language without a Persian name, so
    // both cases go on to the English name below.
    const auto persian = isPersian(languageCode) ? persianNames.constFind(known) : persianNames.cend();
    if (persian != persianNames.cend()) return QString::fromUtf16(*persian);
    return QLocale::languageToString(known);
}

QString qualityLabel(const QString &code) {
    // The trimmed key serves only the comparisons; the fallback upper-cases the original code.
    const QString key = code.trimmed().toLower();
    if (key == u"sd") return QStringLiteral("SD - 480p");
    if (key == u"hd") return QStringLiteral("HD - 720p");
    if (key == u"fhd") return QStringLiteral("FHD - 1080p");
    return code.toUpper();
}

} // namespace vel
