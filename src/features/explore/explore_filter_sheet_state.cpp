/*
 * Holds the filter sheet's draft of a results filter and turns it, with the facets fetched for the
 * draft's tab, into the section maps QML shows. The location starts the sheet once; loadFacets()
 * then brings the facets and ensureSliderEnds() sets the sliders from the draft. Choices go
 * through edit() into m_draft, while slider ends, section queries, unfolded sections and the
 * artist lookup are kept beside it. sections() builds its answer from all of these at each read,
 * so a change is shown by notify(). The artist lookup waits for a pause in typing and uses a
 * generation number to drop late answers.
 */
#include "features/explore/explore_filter_sheet_state.h"

#include "core/format/localized.h"

#include "app_localizations.h"
#include "core/format/bidi.h"
#include "core/format/copy_tables.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/utils/async.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/suggest_repository.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace filter_sheet {

// An unset field, an empty one and stray commas add no values: "rock,,jazz" gives rock and jazz.
QStringList valuesOf(const std::optional<QString> &field) {
    if (!field || field->isEmpty()) return {};
    return field->split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Removes the value if it is there, else appends it, so the order of choosing is kept. From
// "rock,jazz", toggling rock leaves "jazz"; toggling jazz as well gives nullopt and not an empty
// string, which tells the caller to clear the field.
std::optional<QString> toggledValues(const std::optional<QString> &field, const QString &value) {
    QStringList values = valuesOf(field);
    if (values.contains(value)) values.removeAll(value);
    else values.push_back(value);
    if (values.isEmpty()) return std::nullopt;
    return values.join(QLatin1Char(','));
}

// Returns indexes that hold for both shownLabels and values, which must run in parallel; the
// shorter list sets the limit. A query searches the labels without regard to case and ignores the
// fold, so a match far down the list is found while the section is folded.
QList<int> visibleOptions(const QStringList &shownLabels, const QStringList &values, const QStringList &selected,
                          const QString &query, bool expanded) {
    QList<int> out;
    const QString needle = query.trimmed().toLower();
    const int n = static_cast<int>(std::min(shownLabels.size(), values.size()));
    for (int i = 0; i < n; ++i) {
        if (!needle.isEmpty()) {
            if (shownLabels.at(i).toLower().contains(needle)) out.push_back(i);
        } else if (n > kVisibleTags && !expanded) {
            // A selected tag beyond the fold stays listed, so that it can be seen and switched off
            // without unfolding the section.
            if (i < kVisibleTags || selected.contains(values.at(i))) out.push_back(i);
        } else {
            out.push_back(i);
        }
    }
    return out;
}

// Reads "2015" as {2015, 2015} and "2010-2020" as {2010, 2020}; anything else, such as "2010-",
// gives nullopt. The ends are neither ordered nor held to the facet's range here: initialEnds()
// does both.
std::optional<std::pair<int, int>> parseYearRange(const std::optional<QString> &year) {
    static const QRegularExpression kShape(QStringLiteral("^([0-9]{4})(?:-([0-9]{4}))?$"));
    if (!year) return std::nullopt;
    const QRegularExpressionMatch m = kShape.match(*year);
    if (!m.hasMatch()) return std::nullopt;
    const int low = m.captured(1).toInt();
    const int high = m.captured(2).isEmpty() ? low : m.captured(2).toInt();
    return std::pair{low, high};
}

// The reverse of parseYearRange(), with the slider's ends rounded to whole years. Over 1950 to
// 2025, the ends 2010.4 and 2015.6 give "2010-2016", two equal ends give a single year, and the
// full range gives nullopt, since it filters nothing.
std::optional<QString> syncedYear(double lo, double hi, int min, int max) {
    const int low = static_cast<int>(std::lround(lo));
    const int high = static_cast<int>(std::lround(hi));
    if (low <= min && high >= max) return std::nullopt;
    if (low == high) return QString::number(low);
    return QString::number(low) + QLatin1Char('-') + QString::number(high);
}

// Whole ratings lose their decimals and others keep one: 7.0 gives "7" and 7.5 gives "7.5".
QString formatRating(double value) {
    if (value == std::floor(value)) return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', 1);
}

std::optional<double> ratingValue(const std::optional<QString> &field) {
    if (!field) return std::nullopt;
    bool ok = false;
    const double v = field->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A missing end falls to its side of the range. Clamping comes before the swap, so ends given the
// wrong way round still come out ordered: 2030 and 1990 over 1950 to 2025 become 2025 and 1990,
// then {1990, 2025}.
std::pair<double, double> initialEnds(std::optional<double> lo, std::optional<double> hi, double min, double max) {
    double low = std::clamp(lo.value_or(min), min, max);
    double high = std::clamp(hi.value_or(max), min, max);
    if (low > high) std::swap(low, high);
    return {low, high};
}

} // namespace filter_sheet

namespace {

using namespace filter_sheet;

// "low - high" over a slider's two ends, in ASCII digits. Digits and a dash
// alone would read left to right in Persian too, against the mirrored slider
// whose low end stands on the right: the line takes the language's direction.
QString spanAlongSlider(const QString &low, const QString &high, const AppLocalizations &t) {
    return joinIsolated({low, high}, QStringLiteral(" - "), t.localeName());
}

// A key without a translation is returned as it is, so a facet of a new kind still has a heading.
QString sectionLabel(const QString &key) {
    const AppLocalizations &t = currentLocalizations();
    if (key == QLatin1String("genre")) return t.exploreFacetGenre();
    if (key == QLatin1String("mood")) return t.exploreFacetMood();
    if (key == QLatin1String("language")) return t.exploreFacetLanguage();
    if (key == QLatin1String("country")) return t.exploreFacetCountry();
    if (key == QLatin1String("artist")) return t.exploreFacetArtist();
    if (key == QLatin1String("year")) return t.exploreFacetYear();
    return key;
}

QString countText(int count) {
    const AppLocalizations &t = currentLocalizations();
    return count == 0 ? t.exploreFilterAny() : t.exploreFilterSelected(count);
}

// A facet's range, or none when its options are not a usable object.
std::optional<SearchFacetRange> rangeOf(const SearchFacet &facet) {
    try {
        return facet.rangeOptions();
    } catch (...) {
        return std::nullopt;
    }
}

// Options that cannot be read count as none: the section stays, with no chips and its no-options
// text.
QList<SearchFacetTagOption> tagsOf(const SearchFacet &facet) {
    try {
        return facet.tagOptions();
    } catch (...) {
        return {};
    }
}

// A missing or unreadable range falls back to 0 to 10, so the rating section still appears, where
// a year section without a range is left out.
SearchFacetRange ratingRangeOf(const SearchFacet *facet) {
    if (facet) {
        if (auto r = rangeOf(*facet)) return *r;
    }
    return SearchFacetRange{0, 10};
}

} // namespace

ExploreFilterSheetState::ExploreFilterSheetState(QObject *parent) : ExploreFilterSheetState(Dependencies{}, parent) {}

// Whatever the caller leaves null is filled with the shared instance, so the rest of the class
// uses these pointers without checking them.
ExploreFilterSheetState::ExploreFilterSheetState(Dependencies d, QObject *parent) : QObject(parent), m_d(d) {
    if (!m_d.facets) m_d.facets = &searchFacetsRepository();
    if (!m_d.suggest) m_d.suggest = &suggestRepository();
    if (!m_d.scheduler) m_d.scheduler = &systemScheduler();
}

ExploreFilterSheetState::~ExploreFilterSheetState() {
    // Ending the life token stops the coroutines at their next check; cancelling the timer stops a
    // lookup that has not begun, whose callback holds a bare this.
    m_life.end();
    m_artistTimer.cancel();
}

// A closed sheet may still have its state changed by a load that ends late, but nobody is told.
void ExploreFilterSheetState::notify() {
    if (!m_closed) emit changed();
}

void ExploreFilterSheetState::setLocation(const QString &location) {
    // QML sets the location after building the object; an empty first value
    // is the binding not yet evaluated, not a filter.
    if (m_started || location.isEmpty()) return;
    // Set before start(), which derives a location from the filter only when none is there: the
    // text is kept exactly as it was given.
    m_location = location;
    start(ExploreResultsFilter::fromUri(location));
}

// The first filter wins. Later calls return at once, so a draft being edited is not replaced and
// the facets are fetched a single time.
void ExploreFilterSheetState::start(const ExploreResultsFilter &filter) {
    if (m_started) return;
    m_started = true;
    if (m_location.isEmpty()) m_location = filter.toLocation();
    m_draft = filter;
    notify();
    fireAndForget(loadFacets(filter.tab), QStringLiteral("[explore-filters] "));
}

QCoro::Task<> ExploreFilterSheetState::loadFacets(QString tab) {
    const LifeWatch alive = m_life.watch();
    std::optional<QList<SearchFacet>> facets;
    try {
        facets = co_await m_d.facets->fetch(tab);
    } catch (...) {
        // The sheet shows the connection message; the facets are not asked again.
    }
    // m_closed is not asked here: a sheet closed meanwhile takes the facets in silently through
    // notify().
    if (!alive) co_return;
    if (facets) {
        m_facets = std::move(*facets);
        m_phase = Phase::Ready;
        // Must follow the assignment of m_facets, where it looks up the ranges. Until the ends are
        // set, sections() leaves the sliders out.
        ensureSliderEnds();
    } else {
        m_phase = Phase::Failed;
    }
    notify();
}

// Gives the first facet with this control, or null. The pointer leads into m_facets and holds only
// until that list is replaced.
const SearchFacet *ExploreFilterSheetState::facetOfControl(const QString &control) const {
    for (const SearchFacet &f : m_facets)
        if (f.control == control) return &f;
    return nullptr;
}

// The draft's field for a section of tags. Null for other keys, among them artist and year, which
// have their own editing methods.
std::optional<QString> *ExploreFilterSheetState::tagField(const QString &key) {
    if (key == QLatin1String("genre")) return &m_draft.fGenre;
    if (key == QLatin1String("mood")) return &m_draft.fMood;
    if (key == QLatin1String("country")) return &m_draft.fCountry;
    if (key == QLatin1String("language")) return &m_draft.fLanguage;
    return nullptr;
}

// Ends unset (first display, or after a reset) are taken from the draft.
void ExploreFilterSheetState::ensureSliderEnds() {
    if (const SearchFacet *year = facetOfControl(QStringLiteral("year_range"))) {
        const auto range = rangeOf(*year);
        // Both year ends are filled together, and only over a range with some width. A draft of
        // "2015" puts both ends on 2015; a draft without a year spans the whole range.
        if (range && range->min < range->max && (!m_yearLow || !m_yearHigh)) {
            const auto parsed = parseYearRange(m_draft.fYear);
            const auto ends = initialEnds(parsed ? std::optional<double>(parsed->first) : std::nullopt,
                                          parsed ? std::optional<double>(parsed->second) : std::nullopt, range->min,
                                          range->max);
            m_yearLow = ends.first;
            m_yearHigh = ends.second;
        }
    }
    if (const SearchFacet *rating = facetOfControl(QStringLiteral("range"))) {
        const SearchFacetRange range = ratingRangeOf(rating);
        if (!m_ratingLow || !m_ratingHigh) {
            const auto ends = initialEnds(ratingValue(m_draft.fRatingMin), ratingValue(m_draft.fRatingMax), range.min,
                                          range.max);
            // Each rating end is filled on its own, as the draft keeps minimum and maximum in
            // separate fields: a minimum of 7 with no maximum gives 7 to 10 over the default
            // range.
            if (!m_ratingLow) m_ratingLow = ends.first;
            if (!m_ratingHigh) m_ratingHigh = ends.second;
        }
    }
}

// One map per facet, in the order fetched; "kind" tells QML which control to draw and so which
// other keys to expect. Facets with an unknown control, and sliders without their ends, are
// skipped.
QVariantList ExploreFilterSheetState::sections() const {
    const AppLocalizations &t = currentLocalizations();
    const QString language = appLanguage().code();
    QVariantList out;
    for (const SearchFacet &facet : m_facets) {
        const QString label = sectionLabel(facet.key);
        QVariantMap s{{QStringLiteral("key"), facet.key}, {QStringLiteral("label"), label}};
        // Has to be tested before the plain "multi" branch, which would otherwise take the
        // searchable facet too and list it as tags.
        if (facet.control == QLatin1String("multi") && facet.searchable) {
            const bool has = m_draft.fArtist.has_value();
            s[QStringLiteral("kind")] = QStringLiteral("artist");
            s[QStringLiteral("countText")] = countText(has ? 1 : 0);
            s[QStringLiteral("placeholder")] = t.exploreFilterSearchArtists();
            s[QStringLiteral("query")] = m_artistQuery;
            QString chip;
            // The name is known only when the artist was picked in this sheet. A draft started
            // from a location carries just the id, so the chip shows that.
            if (has) chip = m_artistLabel ? *m_artistLabel : t.exploreFilterArtistId(*m_draft.fArtist);
            s[QStringLiteral("artistChip")] = chip;
            s[QStringLiteral("searching")] = !has && m_artistSearching;
            QVariantList results;
            if (!has && !m_artistSearching)
                for (const SuggestItem &r : m_artistResults)
                    results.push_back(QVariantMap{{QStringLiteral("id"), r.id}, {QStringLiteral("title"), r.title}});
            s[QStringLiteral("results")] = results;
            // Two characters is also where artistQueryChanged() begins to search, so a shorter
            // text is not reported as having no match.
            const bool noMatch = !has && !m_artistSearching && results.isEmpty() && m_artistQuery.trimmed().size() >= 2;
            s[QStringLiteral("noMatch")] = noMatch ? t.exploreFilterNoOptions(label) : QString();
        } else if (facet.control == QLatin1String("multi")) {
            const QList<SearchFacetTagOption> options = tagsOf(facet);
            // Only the label shown is translated; the value stays as the facet gave it, so the
            // filter does not depend on the language. A section query therefore matches the
            // translated text.
            const bool localise = facet.key == QLatin1String("genre") || facet.key == QLatin1String("mood");
            QStringList shown, values;
            for (const SearchFacetTagOption &o : options) {
                values << o.value;
                shown << (localise ? localizedGenre(language, o.label) : o.label);
            }
            // tagField() is not const because toggleTag() shares it; here the field is only read.
            const std::optional<QString> *field =
                const_cast<ExploreFilterSheetState *>(this)->tagField(facet.key);
            const QStringList selected = field ? valuesOf(*field) : QStringList{};
            const bool many = options.size() > kVisibleTags;
            const bool expanded = m_expanded.contains(facet.key);
            const QString query = m_sectionQueries.value(facet.key);
            QVariantList chips;
            for (int i : visibleOptions(shown, values, selected, query, expanded))
                chips.push_back(QVariantMap{{QStringLiteral("value"), values.at(i)},
                                            {QStringLiteral("label"), shown.at(i)},
                                            {QStringLiteral("selected"), selected.contains(values.at(i))}});
            s[QStringLiteral("kind")] = QStringLiteral("tags");
            s[QStringLiteral("countText")] = countText(static_cast<int>(selected.size()));
            s[QStringLiteral("many")] = many;
            s[QStringLiteral("query")] = query;
            s[QStringLiteral("placeholder")] = t.exploreFilterField(label);
            s[QStringLiteral("options")] = chips;
            s[QStringLiteral("noMatch")] = chips.isEmpty() ? t.exploreFilterNoOptions(label) : QString();
            // A query already looks past the fold, so the show more button would have no effect
            // while one is typed.
            const bool button = many && query.trimmed().isEmpty();
            s[QStringLiteral("moreLabel")] =
                button ? (expanded ? t.exploreFilterShowLess() : t.exploreFilterShowMore()) : QString();
        } else if (facet.control == QLatin1String("year_range")) {
            const auto range = rangeOf(facet);
            // A range of a single year or less leaves nothing to choose, so the section is left
            // out.
            if (!range || range->min >= range->max || !m_yearLow || !m_yearHigh) continue;
            const bool any = *m_yearLow <= range->min && *m_yearHigh >= range->max;
            s[QStringLiteral("kind")] = QStringLiteral("year");
            s[QStringLiteral("title")] = t.exploreFacetYear();
            s[QStringLiteral("min")] = range->min;
            s[QStringLiteral("max")] = range->max;
            s[QStringLiteral("low")] = *m_yearLow;
            s[QStringLiteral("high")] = *m_yearHigh;
            s[QStringLiteral("stepSize")] = 1.0;
            s[QStringLiteral("any")] = any;
            s[QStringLiteral("valueText")] =
                any ? t.exploreFilterAnyYear()
                    : spanAlongSlider(QString::number(std::lround(*m_yearLow)),
                                      QString::number(std::lround(*m_yearHigh)), t);
            s[QStringLiteral("lowLabel")] = QString::number(std::lround(*m_yearLow));
            s[QStringLiteral("highLabel")] = QString::number(std::lround(*m_yearHigh));
        } else if (facet.control == QLatin1String("range")) {
            const SearchFacetRange range = ratingRangeOf(&facet);
            if (!m_ratingLow || !m_ratingHigh) continue;
            const bool any = *m_ratingLow <= range.min && *m_ratingHigh >= range.max;
            // Two steps for each whole rating: 0 to 10 gives 20 divisions and a step of 0.5. The
            // upper bound widens the steps of a long range, so 0 to 1500 gets 2000 divisions of
            // 0.75; the lower bound keeps the division below from dividing by zero.
            const int divisions = std::clamp(2 * (range.max - range.min), 1, 2000);
            QStringList ticks;
            // Ticks mark whole ratings only, both ends included: 0 to 10 gives eleven.
            for (int v = range.min; v <= range.max; ++v) ticks << QString::number(v);
            s[QStringLiteral("kind")] = QStringLiteral("rating");
            s[QStringLiteral("title")] = any ? t.exploreFilterRatingAny()
                                             : spanAlongSlider(formatRating(*m_ratingLow),
                                                               formatRating(*m_ratingHigh), t);
            s[QStringLiteral("min")] = range.min;
            s[QStringLiteral("max")] = range.max;
            s[QStringLiteral("low")] = *m_ratingLow;
            s[QStringLiteral("high")] = *m_ratingHigh;
            s[QStringLiteral("stepSize")] = divisions > 0 ? double(range.max - range.min) / divisions : 0.5;
            s[QStringLiteral("any")] = any;
            s[QStringLiteral("lowLabel")] = formatRating(*m_ratingLow);
            s[QStringLiteral("highLabel")] = formatRating(*m_ratingHigh);
            s[QStringLiteral("ticks")] = ticks;
        } else {
            continue;
        }
        out.push_back(s);
    }
    return out;
}

void ExploreFilterSheetState::toggleTag(const QString &key, const QString &value) {
    std::optional<QString> *field = tagField(key);
    // An unknown key changes nothing, and neither does a tap that arrives after closing.
    if (!field || m_closed) return;
    const std::optional<QString> next = toggledValues(*field, value);
    ExploreResultsFilter::Changes c;
    // A field emptied by the toggle is passed on through its clear flag, not as an unset value.
    const auto set = [&next](std::optional<QString> &value, bool &clear) {
        if (next) value = next;
        else clear = true;
    };
    // The last branch can only be language, since tagField() has turned away the keys not named
    // here.
    if (key == QLatin1String("genre")) set(c.fGenre, c.clearFGenre);
    else if (key == QLatin1String("mood")) set(c.fMood, c.clearFMood);
    else if (key == QLatin1String("country")) set(c.fCountry, c.clearFCountry);
    else set(c.fLanguage, c.clearFLanguage);
    edit(c);
    notify();
}

// copyWith marks the tab as chosen; the draft keeps the page's own form so an
// unchanged filter still compares equal and leaves the location alone.
void ExploreFilterSheetState::edit(const ExploreResultsFilter::Changes &changes) {
    const bool explicitTab = m_draft.tabExplicit;
    m_draft = m_draft.copyWith(changes);
    m_draft.tabExplicit = explicitTab;
}

void ExploreFilterSheetState::setSectionQuery(const QString &key, const QString &text) {
    // A section never searched reads as empty text, so an empty first value from QML stores
    // nothing and sends no signal.
    if (m_sectionQueries.value(key) == text) return;
    m_sectionQueries.insert(key, text);
    notify();
}

void ExploreFilterSheetState::toggleExpanded(const QString &key) {
    // remove() tells whether the key was there, so one call both folds an open section and detects
    // a closed one.
    if (!m_expanded.remove(key)) m_expanded.insert(key);
    notify();
}

// Each keystroke cancels the lookup still waiting and starts the delay again, so only a pause in
// typing reaches the suggest source. The query is kept as typed for the field, while the search
// uses it trimmed.
void ExploreFilterSheetState::artistQueryChanged(const QString &text) {
    if (m_closed) return;
    m_artistQuery = text;
    m_artistTimer.cancel();
    const QString query = text.trimmed();
    if (query.size() < 2) {
        // A newer generation also drops an answer already on its way.
        ++m_artistRequest;
        m_artistResults.clear();
        m_artistSearching = false;
        notify();
        return;
    }
    // Raised before the delay and not at the request, so sections() withholds the older results
    // and the no-match text while the person types.
    m_artistSearching = true;
    // Advanced even when no lookup is out: an answer belongs to the text on screen only if its
    // number is still the current one.
    const quint64 generation = ++m_artistRequest;
    notify();
    m_artistTimer = m_d.scheduler->singleShot(kArtistDebounce, [this, query, generation] {
        fireAndForget(lookUpArtist(query, generation), QStringLiteral("[explore-filters] "));
    });
}

QCoro::Task<> ExploreFilterSheetState::lookUpArtist(QString query, quint64 generation) {
    const LifeWatch alive = m_life.watch();
    std::optional<QList<SuggestItem>> answer;
    try {
        answer = co_await m_d.suggest->suggest(query);
    } catch (...) {
        // No message for a failed lookup; the next keystroke may search again.
    }
    // If "be" went out as generation 3 and "bea" as 4, the answer to 3 stops here even when it
    // comes last, and leaves the searching flag to generation 4.
    if (!alive || m_closed || generation != m_artistRequest) co_return;
    m_artistResults.clear();
    // Suggestions of other types are dropped, because the id of a picked row becomes the artist
    // filter.
    if (answer)
        for (const SuggestItem &item : *answer)
            if (item.type == SuggestType::Person) m_artistResults.push_back(item);
    m_artistSearching = false;
    notify();
}

// The index counts in m_artistResults, which sections() lists in the same order. An index the list
// no longer reaches, after a newer answer shortened it, does nothing.
void ExploreFilterSheetState::pickArtist(int index) {
    if (m_closed || index < 0 || index >= m_artistResults.size()) return;
    const SuggestItem picked = m_artistResults.at(index);
    ExploreResultsFilter::Changes c;
    c.fArtist = picked.id;
    edit(c);
    // The draft holds only the id, so the name is kept here for the chip.
    m_artistLabel = picked.title;
    m_artistResults.clear();
    notify();
}

void ExploreFilterSheetState::clearArtist() {
    if (m_closed) return;
    ExploreResultsFilter::Changes c;
    c.clearFArtist = true;
    edit(c);
    // Dropped with the id, or the old name would stand for whatever artist the draft held next.
    m_artistLabel.reset();
    notify();
}

// Takes the two handles in either order. Over 1950 to 2025, a call with 2020 and 2010 gives the
// draft "2010-2020"; handles at both limits clear the year.
void ExploreFilterSheetState::moveYear(double low, double high) {
    const SearchFacet *facet = facetOfControl(QStringLiteral("year_range"));
    const auto range = facet ? rangeOf(*facet) : std::nullopt;
    // A range with its ends in order is needed before std::clamp below, whose result is undefined
    // when the lower bound exceeds the upper.
    if (m_closed || !range || range->min >= range->max) return;
    if (low > high) std::swap(low, high);
    // The ends keep their fractions so the handles stay where they were dragged; only the draft's
    // text is rounded.
    m_yearLow = std::clamp<double>(low, range->min, range->max);
    m_yearHigh = std::clamp<double>(high, range->min, range->max);
    ExploreResultsFilter::Changes c;
    if (auto year = syncedYear(*m_yearLow, *m_yearHigh, range->min, range->max)) c.fYear = year;
    else c.clearFYear = true;
    edit(c);
    notify();
}

void ExploreFilterSheetState::moveRating(double low, double high) {
    const SearchFacet *facet = facetOfControl(QStringLiteral("range"));
    if (m_closed || !facet) return;
    const SearchFacetRange range = ratingRangeOf(facet);
    if (low > high) std::swap(low, high);
    m_ratingLow = std::clamp<double>(low, range.min, range.max);
    m_ratingHigh = std::clamp<double>(high, range.min, range.max);
    ExploreResultsFilter::Changes c;
    // Each end is cleared on its own when it reaches its limit. Over 0 to 10, the ends 0 and 7.5
    // clear the minimum and set the maximum to "7.5".
    if (*m_ratingLow <= range.min) c.clearFRatingMin = true;
    else c.fRatingMin = formatRating(*m_ratingLow);
    if (*m_ratingHigh >= range.max) c.clearFRatingMax = true;
    else c.fRatingMax = formatRating(*m_ratingHigh);
    edit(c);
    notify();
}

// Clears the filter's choices and the artist lookup. The tab, the section queries and the unfolded
// sections stay as they are.
void ExploreFilterSheetState::reset() {
    if (m_closed) return;
    ExploreResultsFilter::Changes c;
    c.clearFGenre = c.clearFMood = c.clearFCountry = c.clearFArtist = c.clearFYear = true;
    c.clearFRatingMin = c.clearFRatingMax = c.clearFLanguage = true;
    edit(c);
    m_yearLow.reset();
    m_yearHigh.reset();
    m_ratingLow.reset();
    m_ratingHigh.reset();
    // Fills only unset ends, from the draft, so it must come after both the edit and the four
    // resets above; the sliders then span their full ranges.
    ensureSliderEnds();
    m_artistLabel.reset();
    m_artistResults.clear();
    m_artistQuery.clear();
    m_artistTimer.cancel();
    // Cancelling the timer stops a lookup not yet sent; this drops the answer of one already sent,
    // which would otherwise fill the results again.
    ++m_artistRequest;
    m_artistSearching = false;
    notify();
}

void ExploreFilterSheetState::close() {
    m_artistTimer.cancel();
    // Nothing here sets it back: from now on edits of the draft return early, a lookup's answer is
    // dropped, and notify() is silent.
    m_closed = true;
}

} // namespace vel
