/*
 * Converts between explore locations and the filter they stand for. Reading drops or replaces
 * malformed values instead of failing, and writing leaves out defaults, so a location stays short.
 * Changes are made on copies through copyWith(), which also resets the page. Equality and hashing
 * follow the same fields, and the results controller relies on that equality to recognise a
 * location it has already taken in. Locations in older forms are rewritten to the present one.
 */
#include "features/explore/explore_results_filter.h"

#include <QHash>
#include <QRegularExpression>

namespace vel {

namespace {

using FilterParams = QHash<QString, QString>;

FilterParams filterParamsOf(const QString &location) {
    FilterParams out;
    // A key given twice takes its last value.
    for (const auto &[key, value] : formDecodeQuery(queryOfLocation(location))) out.insert(key, value);
    return out;
}

// A key with an empty value counts as absent, so "f_genre=" sets no genre.
std::optional<QString> filterParam(const FilterParams &params, const QString &key) {
    const auto it = params.constFind(key);
    if (it == params.cend() || it->isEmpty()) return std::nullopt;
    return *it;
}

// Takes a year or a range, as in "1999" or "1990-1999", and drops "99". Only the shape is checked,
// and the text is passed on unchanged.
std::optional<QString> filterValidYear(const std::optional<QString> &value) {
    static const QRegularExpression kYearShape(QStringLiteral("^[0-9]{4}(-[0-9]{4})?$"));
    if (!value || !kYearShape.match(*value).hasMatch()) return std::nullopt;
    return value;
}

// Plain decimal text only: hexadecimal, exponents, "inf" and "nan" are not
// ratings, even where a number parser would take them.
std::optional<QString> filterValidRating(const std::optional<QString> &value) {
    static const QRegularExpression kDecimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!value || !kDecimal.match(*value).hasMatch()) return std::nullopt;
    bool ok = false;
    const double number = value->toDouble(&ok);
    // Both ends belong to the range: "10" is kept and "10.5" dropped. The text is returned as it
    // was written, not as a reformatted number.
    if (!ok || number < 0 || number > 10) return std::nullopt;
    return value;
}

// Page numbers start at 1, which is also the answer for a missing value, "0", "-2" or "abc".
int filterValidPage(const std::optional<QString> &value) {
    static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]+$"));
    if (!value || !kInteger.match(*value).hasMatch()) return 1;
    bool ok = false;
    const int page = value->toInt(&ok);
    // Past the range of an int is no page either.
    return ok && page > 0 ? page : 1;
}

// The comparison is exact, including case; an unknown word is treated as if it had not been given.
std::optional<QString> filterOneOf(const std::optional<QString> &value, const QStringList &words) {
    if (!value || !words.contains(*value)) return std::nullopt;
    return value;
}

// Values read from a location are never empty, but copyWith() and direct assignment can store an
// empty text, which must not count as a facet.
bool filterIsSet(const std::optional<QString> &value) {
    return value && !value->isEmpty();
}

// Clearing wins over a value given in the same change; with neither, the field keeps what it had.
template<typename T>
void filterApply(std::optional<T> &field, const std::optional<T> &given, bool clear) {
    if (clear) field.reset();
    else if (given) field = given;
}

} // namespace

// Sort words accepted from a location; a word missing here is dropped by fromUri().
const QStringList &ExploreResultsFilter::sortKeys() {
    static const QStringList kKeys = {
        QStringLiteral("relevance"),    QStringLiteral("popular"),      QStringLiteral("newest"),
        QStringLiteral("most_viewed"),  QStringLiteral("imdb_rank"),    QStringLiteral("weekly_views"),
        QStringLiteral("engagement"),   QStringLiteral("updated"),
    };
    return kKeys;
}

const QStringList &ExploreResultsFilter::recencyWords() {
    static const QStringList kWords = {QStringLiteral("recent"), QStringLiteral("saved"), QStringLiteral("played"),
                                       QStringLiteral("recommended")};
    return kWords;
}

// A bad parameter costs only itself, the rest of the location is still read. The tab is taken
// without a check against known tabs, so users of it have to expect unknown words.
ExploreResultsFilter ExploreResultsFilter::fromUri(const QString &location) {
    const FilterParams p = filterParamsOf(location);
    ExploreResultsFilter f;
    if (auto tab = filterParam(p, QStringLiteral("tab"))) {
        f.tab = *tab;
        f.tabExplicit = true;
    }
    // Kept untrimmed; blanks at the ends are removed when the filter is compared, hashed or
    // written.
    f.q = p.value(QStringLiteral("q"));
    f.sort = filterOneOf(filterParam(p, QStringLiteral("sort")), sortKeys());
    f.fGenre = filterParam(p, QStringLiteral("f_genre"));
    f.fMood = filterParam(p, QStringLiteral("f_mood"));
    f.fCountry = filterParam(p, QStringLiteral("f_country"));
    f.fArtist = filterParam(p, QStringLiteral("f_artist"));
    f.fYear = filterValidYear(filterParam(p, QStringLiteral("f_year")));
    f.fRatingMin = filterValidRating(filterParam(p, QStringLiteral("f_rating_min")));
    f.fRatingMax = filterValidRating(filterParam(p, QStringLiteral("f_rating_max")));
    f.fLanguage = filterParam(p, QStringLiteral("f_language"));
    f.fRecency = filterOneOf(filterParam(p, QStringLiteral("f_recency")), recencyWords());
    f.page = filterValidPage(filterParam(p, QStringLiteral("page")));
    return f;
}

ExploreResultsFilter ExploreResultsFilter::forTab(const QString &tab, const QString &q) {
    ExploreResultsFilter f;
    f.tab = tab;
    f.tabExplicit = true;
    f.q = q;
    return f;
}

// The order is fixed and the query trimmed, so equal filters write the same location. Relevance,
// page 1, a blank query and empty facets are left out. The tab is written even if it was not
// explicit, so it becomes explicit when the location is read back.
QueryPairs ExploreResultsFilter::toQueryParams() const {
    QueryPairs out;
    out.append({QStringLiteral("tab"), tab});
    const QString trimmed = q.trimmed();
    if (!trimmed.isEmpty()) out.append({QStringLiteral("q"), trimmed});
    if (sort && *sort != QLatin1String("relevance")) out.append({QStringLiteral("sort"), *sort});
    const std::pair<const char *, const std::optional<QString> *> facets[] = {
        {"f_genre", &fGenre},           {"f_mood", &fMood},     {"f_country", &fCountry},
        {"f_artist", &fArtist},         {"f_year", &fYear},     {"f_rating_min", &fRatingMin},
        {"f_rating_max", &fRatingMax},  {"f_language", &fLanguage}, {"f_recency", &fRecency},
    };
    for (const auto &[key, value] : facets)
        if (filterIsSet(*value)) out.append({QString::fromLatin1(key), **value});
    if (page > 1) out.append({QStringLiteral("page"), QString::number(page)});
    return out;
}

QString ExploreResultsFilter::toLocation() const {
    return QStringLiteral("/explore?") + formEncodeQuery(toQueryParams());
}

// Fields not mentioned in the changes carry over, apart from the page and the explicit mark set at
// the end.
ExploreResultsFilter ExploreResultsFilter::copyWith(const Changes &c) const {
    ExploreResultsFilter f = *this;
    if (c.tab) f.tab = *c.tab;
    if (c.q) f.q = *c.q;
    filterApply(f.sort, c.sort, c.clearSort);
    filterApply(f.fGenre, c.fGenre, c.clearFGenre);
    filterApply(f.fMood, c.fMood, c.clearFMood);
    filterApply(f.fCountry, c.fCountry, c.clearFCountry);
    filterApply(f.fArtist, c.fArtist, c.clearFArtist);
    filterApply(f.fYear, c.fYear, c.clearFYear);
    filterApply(f.fRatingMin, c.fRatingMin, c.clearFRatingMin);
    filterApply(f.fRatingMax, c.fRatingMax, c.clearFRatingMax);
    filterApply(f.fLanguage, c.fLanguage, c.clearFLanguage);
    filterApply(f.fRecency, c.fRecency, c.clearFRecency);
    // Another query or facet makes another result list, so page 4 with a new genre becomes page 1
    // unless the change names a page.
    f.page = c.page.value_or(1);
    f.tabExplicit = true;
    return f;
}

// Writes no tab, so that fromUri() leaves it inexplicit and the results controller may choose one.
QString ExploreResultsFilter::locationForNewSearch(const QString &query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("/explore");
    return QStringLiteral("/explore?") + formEncodeQuery({{QStringLiteral("q"), trimmed}});
}

// The two rating bounds count as one facet: a genre with ratings from 5 to 8 gives 2. Sort and
// recency are not counted.
int ExploreResultsFilter::activeFacetCount() const {
    int count = 0;
    for (const auto *value : {&fGenre, &fMood, &fCountry, &fArtist, &fYear, &fLanguage})
        if (filterIsSet(*value)) ++count;
    if (filterIsSet(fRatingMin) || filterIsSet(fRatingMax)) ++count;
    return count;
}

QString ExploreResultsFilter::toString() const {
    return QStringLiteral("ExploreResultsFilter(") + toLocation() + QLatin1Char(')');
}

// The explicit mark is not compared, so a filter without a named tab equals one naming the same
// tab. An absent sort and "relevance" do differ here, although both write the same location.
bool ExploreResultsFilter::operator==(const ExploreResultsFilter &o) const {
    return tab == o.tab && q.trimmed() == o.q.trimmed() && sort == o.sort && fGenre == o.fGenre &&
           fMood == o.fMood && fCountry == o.fCountry && fArtist == o.fArtist && fYear == o.fYear &&
           fRatingMin == o.fRatingMin && fRatingMax == o.fRatingMax && fLanguage == o.fLanguage &&
           fRecency == o.fRecency && page == o.page;
}

// Uses the trimmed query and leaves out the explicit mark, as equality does. Hashing something
// that equality ignores would give equal filters different hashes.
size_t qHash(const ExploreResultsFilter &f, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    // An absent value hashes apart from an empty one, as equality tells them apart.
    const auto optional = [&](size_t s, const std::optional<QString> &v) {
        return combine(combine(s, v.has_value()), v ? qHash(*v) : size_t(0));
    };
    seed = combine(seed, f.tab);
    seed = combine(seed, f.q.trimmed());
    for (const auto *v : {&f.sort, &f.fGenre, &f.fMood, &f.fCountry, &f.fArtist, &f.fYear, &f.fRatingMin,
                          &f.fRatingMax, &f.fLanguage, &f.fRecency})
        seed = optional(seed, *v);
    return combine(seed, f.page);
}

// Maps the singular type words to tabs. An episode has no tab of its own and goes to series; a
// word not in the table, such as "movies", gives nothing.
std::optional<QString> exploreTabForTypeWord(const QString &word) {
    static const QHash<QString, QString> kTable = {
        {QStringLiteral("song"), QStringLiteral("tracks")},     {QStringLiteral("album"), QStringLiteral("albums")},
        {QStringLiteral("movie"), QStringLiteral("movies")},    {QStringLiteral("series"), QStringLiteral("series")},
        {QStringLiteral("episode"), QStringLiteral("series")},  {QStringLiteral("artist"), QStringLiteral("artists")},
        {QStringLiteral("podcast"), QStringLiteral("podcasts")},
    };
    const auto it = kTable.constFind(word);
    if (it == kTable.cend()) return std::nullopt;
    return *it;
}

// An empty result means the location is to be left as it is. "/explore?type=song&q=x" becomes
// "/explore?tab=tracks&q=x".
std::optional<QString> rewriteOlderExploreLocation(const QString &location) {
    QStringView path(location);
    if (const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]"))); end >= 0)
        path = path.left(end);
    // The slash is part of the test so that a path like "/explorer" is not taken for this page.
    if (path != QLatin1String("/explore") && !path.startsWith(QLatin1String("/explore/"))) return std::nullopt;
    const FilterParams params = filterParamsOf(location);
    // Empty parts are skipped, so "/explore/" is handled like "/explore".
    const QList<QStringView> rest = path.mid(QLatin1String("/explore").size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);

    if (rest.isEmpty()) {
        const auto type = filterParam(params, QStringLiteral("type"));
        const auto tab = type ? exploreTabForTypeWord(*type) : std::nullopt;
        if (!tab) return std::nullopt;
        return ExploreResultsFilter::forTab(*tab, params.value(QStringLiteral("q"))).toLocation();
    }
    if (rest.size() != 1) return std::nullopt;
    // Decoded after the split, so an encoded slash stays inside its segment.
    const QString segment = formDecode(rest.first());
    if (segment == QLatin1String("results")) return ExploreResultsFilter::fromUri(location).toLocation();
    if (segment == QLatin1String("rail")) return QStringLiteral("/explore");
    const auto tab = exploreTabForTypeWord(segment);
    // An unknown single segment leads to the landing, without its parameters.
    if (!tab) return QStringLiteral("/explore");
    ExploreResultsFilter f = ExploreResultsFilter::forTab(*tab, params.value(QStringLiteral("q")));
    // The filter holds one genre, so of "rock,jazz" only "rock" is kept.
    const QString genre = params.value(QStringLiteral("genre")).section(QLatin1Char(','), 0, 0);
    if (!genre.isEmpty()) f.fGenre = genre;
    return f.toLocation();
}

} // namespace vel
