/*
 * Turns the explore page's location into the state its view shows, and the user's actions into new
 * locations. setLocation() parses a location into m_filter and hydrates the results controller
 * with it; actions leave m_filter alone and go to that controller or to navigate(), so the page
 * moves on when the next location arrives. Two more controllers supply the landing rails with
 * recent searches and the suggestions. Their change signals are passed on, and the getters build
 * fresh lists and labels on each read. Free functions at the top turn keys into labels, facet
 * chips and pager entries.
 */
#include "features/explore/explore_screen_state.h"

#include "app_localizations.h"
#include "core/analytics/analytics_service.h"
#include "core/l10n/l10n_support.h"
#include "core/format/copy_tables.h"
#include "core/format/localized.h"
#include "core/l10n/app_language.h"
#include "core/models/media_kind.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "features/explore/explore_controller.h"
#include "features/explore/explore_repository.h"
#include "features/explore/explore_results_controller.h"
#include "features/explore/search_results_repository.h"
#include "features/explore/suggest_controller.h"
#include "features/home/viewing_scope.h"

#include <set>

namespace vel {

namespace {

// In the order of SuggestType.
constexpr const char *kTypeNames[] = {"history", "media", "person", "genre"};

// Tabs on which tabShowsFacets() is true. Artists, podcasts and "you" are left out.
const QStringList kFacetTabs{QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("movies"),
                             QStringLiteral("series")};

// Movie is the fallback as well as the answer for "movies", so a tab without a kind of its own,
// such as "discover", still yields a shape to lay out.
MediaKind kindOfTab(const QString &tab) {
    if (tab == QLatin1String("tracks")) return MediaKind::Song;
    if (tab == QLatin1String("albums")) return MediaKind::Album;
    if (tab == QLatin1String("series")) return MediaKind::Series;
    if (tab == QLatin1String("artists")) return MediaKind::Artist;
    if (tab == QLatin1String("podcasts")) return MediaKind::Podcast;
    return MediaKind::Movie;
}

} // namespace

// A tab with no label here is returned unchanged, so an unknown key shows as its raw word instead
// of a blank.
QString exploreResultTabLabel(const QString &tab) {
    const AppLocalizations &t = currentLocalizations();
    if (tab == QLatin1String("discover")) return t.exploreTabDiscover();
    if (tab == QLatin1String("you")) return t.exploreTabYou();
    if (tab == QLatin1String("tracks")) return t.exploreTabTracks();
    if (tab == QLatin1String("albums")) return t.exploreTabAlbums();
    if (tab == QLatin1String("movies")) return t.exploreTabMovies();
    if (tab == QLatin1String("series")) return t.exploreTabSeries();
    if (tab == QLatin1String("artists")) return t.exploreTabArtists();
    if (tab == QLatin1String("podcasts")) return t.exploreTabPodcasts();
    return tab;
}

// "relevance" has no case of its own: it and any unknown key take the last line, which agrees with
// sortKey() giving "relevance" when no sort is set.
QString exploreResultSortLabel(const QString &sort) {
    const AppLocalizations &t = currentLocalizations();
    if (sort == QLatin1String("popular")) return t.exploreSortPopular();
    if (sort == QLatin1String("newest")) return t.exploreSortNewest();
    if (sort == QLatin1String("most_viewed")) return t.exploreSortMostViewed();
    if (sort == QLatin1String("weekly_views")) return t.exploreSortWeeklyViews();
    if (sort == QLatin1String("engagement")) return t.exploreSortEngagement();
    if (sort == QLatin1String("imdb_rank")) return t.exploreSortImdbRank();
    if (sort == QLatin1String("updated")) return t.exploreSortUpdated();
    return t.exploreSortRelevance();
}

// "recommended" is the fallback for unknown keys too. youBuckets() takes its group titles from
// here, so a chip and its group read the same.
QString youRecencyChipLabel(const QString &key) {
    const AppLocalizations &t = currentLocalizations();
    if (key == QLatin1String("recent")) return t.exploreRecencyRecent();
    if (key == QLatin1String("saved")) return t.exploreRecencySaved();
    if (key == QLatin1String("played")) return t.exploreRecencyPlayed();
    if (key == QLatin1String("following")) return t.exploreRecencyFollowing();
    return t.exploreRecencyRecommended();
}

// Lists the pages a pager shows, in rising order, with 0 standing for a gap. The first and last
// page are always in, plus `radius` pages on each side of the current one. Page 5 of 10 with
// radius 1 gathers 1, 4, 5, 6, 10 and returns 1, 0, 4, 5, 6, 0, 10.
QList<int> explorePagerVisiblePages(int current, int count, int radius) {
    // The set sorts the pages and drops repeats where the window overlaps the first or last page.
    // Starting it with 1 means that a count of 0 still returns one page.
    std::set<int> pages{1};
    if (count >= 1) pages.insert(count);
    for (int p = current - radius; p <= current + radius; ++p)
        if (p >= 1 && p <= count) pages.insert(p);
    QList<int> out;
    for (int p : pages) {
        if (!out.isEmpty()) {
            const int last = out.last();
            // A gap of a single page is filled with that page, since a gap mark would take the
            // same place: page 4 of 10 with radius 1 gives 1, 2, 3, 4, 5, 0, 10. Wider gaps become
            // 0, which cannot clash with a real page because those start at 1.
            if (p == last + 2) out.push_back(last + 1);
            else if (p > last + 2) out.push_back(0);
        }
        out.push_back(p);
    }
    return out;
}

// Builds one chip per set facet in a fixed order. The ids are the words removeFacet() understands,
// so a new chip needs a branch there as well. Sort, recency and query get no chip.
QList<ExploreFacetChip> exploreFacetChips(const ExploreResultsFilter &f, const QString &language) {
    const AppLocalizations &t = currentLocalizations();
    // A facet can hold several values separated by commas. Each is trimmed and labelled on its own
    // and empty parts are dropped, so "rock,, pop" becomes two labels joined by ", ".
    const auto list = [](const QString &value, const std::function<QString(const QString &)> &each) {
        QStringList out;
        for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << each(part.trimmed());
        return out.join(QStringLiteral(", "));
    };
    const auto genre = [&language](const QString &v) { return localizedGenre(language, v); };
    const auto plain = [](const QString &v) { return v; };
    QList<ExploreFacetChip> out;
    if (f.fGenre) out.push_back({QStringLiteral("genre"), t.exploreFacetGenre(), list(*f.fGenre, genre)});
    // Moods go through the same localizedGenre() lookup as genres, while countries and languages
    // below are shown as they are stored.
    if (f.fMood) out.push_back({QStringLiteral("mood"), t.exploreFacetMood(), list(*f.fMood, genre)});
    if (f.fCountry) out.push_back({QStringLiteral("country"), t.exploreFacetCountry(), list(*f.fCountry, plain)});
    if (f.fLanguage) out.push_back({QStringLiteral("language"), t.exploreFacetLanguage(), list(*f.fLanguage, plain)});
    // The chip repeats the facet's label as its value; the stored artist value is not put on
    // screen.
    if (f.fArtist) out.push_back({QStringLiteral("artist"), t.exploreFacetArtist(), t.exploreFacetArtist()});
    if (f.fYear) out.push_back({QStringLiteral("year"), t.exploreFacetYear(), *f.fYear});
    // Both bounds share one chip: 7 and 9 give "7-9", a lone minimum "7+", a lone maximum "≤9".
    if (f.fRatingMin || f.fRatingMax) {
        QString value;
        if (f.fRatingMin && f.fRatingMax) value = *f.fRatingMin + QLatin1Char('-') + *f.fRatingMax;
        else if (f.fRatingMin) value = *f.fRatingMin + QLatin1Char('+');
        else value = QStringLiteral("≤") + *f.fRatingMax;
        out.push_back({QStringLiteral("rating"), t.exploreFacetRating(), value});
    }
    return out;
}

// Drops the facets but keeps tab, query, sort and recency. The page returns to 1, because
// copyWith() does not carry it over.
ExploreResultsFilter clearAllFacets(const ExploreResultsFilter &filter) {
    ExploreResultsFilter::Changes c;
    c.tab = filter.tab;
    c.clearFGenre = c.clearFMood = c.clearFCountry = c.clearFArtist = c.clearFYear = true;
    c.clearFRatingMin = c.clearFRatingMax = c.clearFLanguage = true;
    ExploreResultsFilter out = filter.copyWith(c);
    // copyWith makes the tab explicit; a filter without one keeps it so.
    out.tabExplicit = filter.tabExplicit;
    return out;
}

ExploreScreenState::ExploreScreenState(QObject *parent) : ExploreScreenState(Dependencies{}, parent) {}

// Each dependency left empty is filled with the app-wide one, so a caller can replace just those
// it needs. The repositories and settings are held as plain pointers and not deleted here, so they
// have to outlive this object. The three controllers are created here and kept until destruction,
// which is why the other methods use them without a null check.
ExploreScreenState::ExploreScreenState(Dependencies d, QObject *parent) : QObject(parent), m_d(std::move(d)) {
    if (!m_d.search) m_d.search = &searchResultsRepository();
    if (!m_d.explore) m_d.explore = &exploreRepository();
    if (!m_d.authenticated) m_d.authenticated = &isSignedIn;
    if (!m_d.navigate) {
        m_d.navigate = [](const QString &location, bool replace) {
            if (replace) appReplace(appRouter(), location, appHistory());
            else appRouter().go(location);
        };
    }
    if (!m_d.openItem) m_d.openItem = [](const MediaItem &item) { openMediaItem(appRouter(), item, appHistory()); };
    if (!m_d.settings) m_d.settings = &demoSettings();
    // setLayout() emits nothing itself; the view learns of a new layout through this connection.
    connect(m_d.settings, &SettingsService::changed, this, &ExploreScreenState::changed);
    ExploreResultsController::Dependencies rd;
    // Goes through this class's navigate() and not straight to m_d.navigate, so the results
    // controller's navigations also get the disposed check and the catch.
    rd.navigate = [this](const QString &location, bool replace) { navigate(location, replace); };
    rd.authenticated = m_d.authenticated;
    // Events go to the app's analytics service, skipped while there is none.
    rd.analytics.search = [](const QString &tab, int length) {
        withAnalytics([tab, length](AnalyticsService &analytics) { return analytics.logSearch(tab, length); });
    };
    rd.analytics.resultSelected = [](const QString &contentType, int position, const QString &tab) {
        withAnalytics([contentType, position, tab](AnalyticsService &analytics) {
            return analytics.logSearchResultSelected(contentType, position, tab);
        });
    };
    m_results = std::make_unique<ExploreResultsController>(*m_d.search, std::move(rd));
    connect(m_results.get(), &ExploreResultsController::changed, this, &ExploreScreenState::changed);
    ExploreController::Dependencies ld;
    ld.authenticated = m_d.authenticated;
    m_landing = std::make_unique<ExploreController>(*m_d.explore, std::move(ld));
    connect(m_landing.get(), &ExploreController::changed, this, &ExploreScreenState::changed);
    m_suggest = std::make_unique<SuggestController>(appSuggestCache(),
                                                    m_d.scheduler ? *m_d.scheduler : systemScheduler(), m_d.suggest);
    // An empty list closes the panel. A filled one opens it only while the search field has focus,
    // so suggestions that arrive after the user has left the field do not pop up.
    connect(m_suggest.get(), &SuggestController::suggestionsChanged, this, [this] {
        if (m_suggest->suggestions().isEmpty()) setSuggestionsShown(false);
        else if (m_searchFocused) setSuggestionsShown(true);
        // Emitted even when the panel's visibility stays the same, because the entries may have
        // changed. When visibility does flip, listeners get the signal twice, so their handlers
        // must bear being run again.
        emit suggestionsChanged();
    });
}

// The flag is set before the controllers are disposed, so a navigation that one of them still asks
// for on the way down is dropped by navigate().
ExploreScreenState::~ExploreScreenState() {
    m_disposed = true;
    m_results->dispose();
    m_landing->dispose();
    m_suggest->dispose();
}

// Reads the results controller's filter, the one removeFacet() edits and activeFacetCount()
// counts, so chips and badge agree. The direction marks go into the visible label only; the
// semantic and delete labels use the bare value.
QVariantList ExploreScreenState::facetChips() const {
    QVariantList out;
    const AppLocalizations &t = currentLocalizations();
    for (const ExploreFacetChip &chip : exploreFacetChips(m_results->filter(), appLanguage().code()))
        // Marked left to right, so "7+" and "≤9" keep their order in Persian.
        out.push_back(QVariantMap{{QStringLiteral("id"), chip.id},
                                  {QStringLiteral("label"), chip.id == QLatin1String("rating")
                                                                ? QStringLiteral("\u200E") + chip.value + QStringLiteral("\u200E")
                                                                : chip.value},
                                  {QStringLiteral("semanticLabel"), chip.label + QStringLiteral(": ") + chip.value},
                                  {QStringLiteral("deleteLabel"), t.exploreFacetRemove(chip.value)}});
    return out;
}

// Takes a chip id from exploreFacetChips(). "rating" clears both bounds because one chip stands
// for the two, and an unknown id returns before anything is applied.
void ExploreScreenState::removeFacet(const QString &id) {
    const ExploreResultsFilter &f = m_results->filter();
    ExploreResultsFilter::Changes c;
    c.tab = f.tab;
    if (id == QLatin1String("genre")) c.clearFGenre = true;
    else if (id == QLatin1String("mood")) c.clearFMood = true;
    else if (id == QLatin1String("country")) c.clearFCountry = true;
    else if (id == QLatin1String("language")) c.clearFLanguage = true;
    else if (id == QLatin1String("artist")) c.clearFArtist = true;
    else if (id == QLatin1String("year")) c.clearFYear = true;
    else if (id == QLatin1String("rating")) c.clearFRatingMin = c.clearFRatingMax = true;
    else return;
    ExploreResultsFilter next = f.copyWith(c);
    // Restored because landing() looks at this flag: a tab made explicit merely by removing a chip
    // would change how the page is classed.
    next.tabExplicit = f.tabExplicit;
    m_results->applyFacets(next);
}

// The type decides first; only Media goes on to the lookup by kind, where an unknown kind gets the
// "search" glyph.
QString suggestionGlyph(const SuggestItem &suggestion) {
    switch (suggestion.type) {
    case SuggestType::History: return QStringLiteral("history");
    case SuggestType::Person: return QStringLiteral("person");
    case SuggestType::Genre: return QStringLiteral("tag");
    case SuggestType::Media: break;
    }
    static const QHash<QString, QString> byKind{{QStringLiteral("track"), QStringLiteral("musicNote")},
                                                {QStringLiteral("album"), QStringLiteral("album")},
                                                {QStringLiteral("movie"), QStringLiteral("film")},
                                                {QStringLiteral("series"), QStringLiteral("television")},
                                                {QStringLiteral("podcast"), QStringLiteral("podcast")}};
    return byKind.value(suggestion.kind, QStringLiteral("search"));
}

// The key joins type, kind and id, so entries of different types that share an id stay distinct.
// The type's number indexes kTypeNames directly, so a value added to SuggestType needs a name
// there or the read runs past the array.
QVariantList ExploreScreenState::suggestions() const {
    QVariantList out;
    for (const SuggestItem &s : m_suggest->suggestions())
        out.push_back(QVariantMap{{QStringLiteral("key"), QStringLiteral("%1:%2:%3").arg(
                                       QString::fromLatin1(kTypeNames[static_cast<int>(s.type)]), s.kind, s.id)},
                                  {QStringLiteral("kind"), s.kind},
                                  {QStringLiteral("title"), s.title},
                                  {QStringLiteral("subtitle"), s.subtitle},
                                  {QStringLiteral("type"), static_cast<int>(s.type)},
                                  {QStringLiteral("glyph"), suggestionGlyph(s)}});
    return out;
}

// Emits only on a real change, so callers can set the state they want without checking it first.
void ExploreScreenState::setSuggestionsShown(bool shown) {
    if (shown == m_suggestionsShown) return;
    m_suggestionsShown = shown;
    emit suggestionsChanged();
}

// Typing feeds the suggestions and nothing else; the results change once submitSearch() runs.
void ExploreScreenState::queryEdited(const QString &text) {
    m_suggest->onQueryChanged(text);
}

// Gaining focus brings back suggestions that are already loaded. Losing it just stores the flag:
// the panel stays until dismissSuggestions(), submitSearch() or an empty list hides it.
void ExploreScreenState::setSearchFocused(bool focused) {
    m_searchFocused = focused;
    if (focused && !m_suggest->suggestions().isEmpty()) setSuggestionsShown(true);
}

void ExploreScreenState::dismissSuggestions() {
    setSuggestionsShown(false);
}

// Whatever its type, a suggestion is used as search text: its title is submitted and no item is
// opened directly.
void ExploreScreenState::selectSuggestion(int index) {
    const QList<SuggestItem> &list = m_suggest->suggestions();
    if (index < 0 || index >= list.size()) return;
    // Copied, not referenced, because submitSearch() clears the suggestions while the title is
    // still needed.
    const QString title = list.at(index).title;
    emit searchTextChosen(title);
    submitSearch(title);
}

// The one way out to the router for this class and its results controller. It does not touch
// m_location or m_filter; those change when setLocation() is called with the new location.
void ExploreScreenState::navigate(const QString &location, bool replace) {
    if (m_disposed) return;
    // A navigation's failure stays here: it must not reach the caller's slot.
    try {
        m_d.navigate(location, replace);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("[explore] navigate: ") + describeException(std::current_exception());
    }
}

// The entry point for every location change; repeating the current location does nothing. m_filter
// is replaced before hydrate(), so a `changed` signal sent by the controller during that call
// already finds the new tab and query in the getters.
void ExploreScreenState::setLocation(const QString &location) {
    if (location == m_location) return;
    m_location = location;
    const ExploreResultsFilter previous = m_filter;
    m_filter = ExploreResultsFilter::fromUri(location);
    m_results->hydrate(m_filter);
    emit changed();
    // Different locations can parse to equal filters, since invalid values fall back to defaults.
    // In that case `changed` goes out but filterApplied does not.
    if (!(m_filter == previous)) emit filterApplied();
    // Sent for a new query only, so a change of tab, sort or page leaves its listeners alone.
    if (m_filter.q != previous.q) emit queryApplied(m_filter.q);
}

// The landing page needs both: no explicit tab and a query that is blank after trimming. A tab
// chosen without a query is therefore a results page.
bool ExploreScreenState::landing() const {
    return !m_filter.tabExplicit && m_filter.q.trimmed().isEmpty();
}

// A query on the "you" tab is answered in sections, so body() and the toolbar treat it apart from
// the plain item list.
bool ExploreScreenState::youSearch() const {
    return m_filter.tab == QLatin1String("you") && !m_filter.q.trimmed().isEmpty();
}

bool ExploreScreenState::tabShowsFacets() const {
    return kFacetTabs.contains(m_filter.tab);
}

bool ExploreScreenState::tabShowsSort() const {
    return m_filter.tab != QLatin1String("you");
}

// For tabs other than "you", tabShowsSort() already makes the bracket true. On "you" the first two
// are false and the last term decides: toolbar without a query, none with one.
bool ExploreScreenState::showToolbar() const {
    return !landing() && (tabShowsFacets() || tabShowsSort() || !youSearch());
}

// The order of the checks matters. Failure and loading count only while there is nothing to show,
// so results already present stay visible during a reload or after a failed one; emptiness is
// judged last, once neither applies.
ExploreScreenState::Body ExploreScreenState::body() const {
    if (landing()) return Body::Landing;
    const ExploreResultsController &r = *m_results;
    if (youSearch()) {
        if (r.failed() && r.youSections().isEmpty()) return Body::Error;
        if (r.loading() && r.youSections().isEmpty()) return Body::Loading;
        if (r.youSections().isEmpty()) return Body::Empty;
        return Body::YouResults;
    }
    if (r.failed() && r.items().isEmpty()) return Body::Error;
    if (r.loading() && r.items().isEmpty()) return Body::Loading;
    // With facets set, an empty list may be due to them, so it gets its own state. The "you"
    // search above has no such case.
    if (r.items().isEmpty()) return r.filter().activeFacetCount() > 0 ? Body::FilteredEmpty : Body::Empty;
    return Body::Results;
}

QString ExploreScreenState::pageTitle() const {
    return landing() ? currentLocalizations().exploreTitle() : exploreResultTabLabel(m_filter.tab);
}

// "you" is listed for signed-in users only and "podcasts" only off the landing page. Sign-in is
// asked on each call, so positions can shift between reads and should not be stored.
QStringList ExploreScreenState::tabKeys() const {
    QStringList keys{QStringLiteral("discover")};
    if (m_d.authenticated()) keys << QStringLiteral("you");
    keys << QStringLiteral("tracks") << QStringLiteral("albums") << QStringLiteral("movies")
         << QStringLiteral("series") << QStringLiteral("artists");
    if (!landing()) keys << QStringLiteral("podcasts");
    return keys;
}

QStringList ExploreScreenState::tabLabels() const {
    QStringList out;
    for (const QString &key : tabKeys()) out << exploreResultTabLabel(key);
    return out;
}

// The same tab has different positions: on a results page "albums" is 3 when signed in and 2 when
// not. A tab missing from the list, such as "you" when signed out, gives -1 from indexOf() and is
// raised to 0.
int ExploreScreenState::selectedTabIndex() const {
    return landing() ? 0 : std::max(0, static_cast<int>(tabKeys().indexOf(m_filter.tab)));
}

QVariantList ExploreScreenState::items() const {
    QVariantList out;
    for (const MediaItem &item : m_results->items()) out.push_back(QVariant::fromValue(item));
    return out;
}

int ExploreScreenState::itemShape() const {
    return static_cast<int>(shape(kindOfTab(m_filter.tab)));
}

// Judged by the item's own kind, not by the tab. An index outside the current list gives false.
bool ExploreScreenState::rowShowsQuickDownload(int index) const {
    const QList<MediaItem> &list = m_results->items();
    if (index < 0 || index >= list.size()) return false;
    const MediaKind kind = list.at(index).kind();
    return kind == MediaKind::Song || kind == MediaKind::Album || kind == MediaKind::Podcast;
}

// The grid decides by tab for all its cells and, unlike the rows, leaves tracks out.
bool ExploreScreenState::gridShowsQuickDownload() const {
    return m_filter.tab == QLatin1String("albums") || m_filter.tab == QLatin1String("podcasts");
}

// Gives "m:ss", or "h:mm:ss" from one hour up: 225 seconds read "3:45" and 3725 read "1:02:05". An
// item without a source or with no positive length gives an empty string.
QString ExploreScreenState::durationText(int index) const {
    const QList<MediaItem> &list = m_results->items();
    if (index < 0 || index >= list.size()) return {};
    const auto &source = list.at(index).source();
    // The division turns the source's count into milliseconds, and the next one gives whole
    // seconds; both drop the remainder.
    const qint64 ms = source ? static_cast<qint64>(source->duration().count() / 1000) : 0;
    if (ms <= 0) return {};
    const qint64 total = ms / 1000;
    const qint64 h = total / 3600, m = (total % 3600) / 60, sec = total % 60;
    const QString text = h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'))
                               : QStringLiteral("%1:%2").arg(m).arg(sec, 2, 10, QLatin1Char('0'));
    // Done last, on the finished text, because arg() writes the numbers with plain digits.
    return localizeDigits(text, currentLocalizations());
}

QString ExploreScreenState::filtersBadge() const {
    const int count = activeFacetCount();
    return count > 0 ? digits(count) : QString();
}

QString ExploreScreenState::filtersSemanticLabel() const {
    const int count = activeFacetCount();
    const AppLocalizations &t = currentLocalizations();
    return count > 0 ? t.exploreFiltersActive(count) : t.exploreFilters();
}

bool ExploreScreenState::showLayoutToggle() const {
    return !landing() && !youSearch();
}

// The layout is kept per tab in the settings, so switching tabs can switch between list styles.
int ExploreScreenState::layout() const {
    return static_cast<int>(m_d.settings->exploreLayoutFor(m_filter.tab));
}

// The range check guards the cast: values other than 0 and 1 are ignored and not stored.
void ExploreScreenState::setLayout(int layout) {
    if (layout < 0 || layout > 1) return;
    m_d.settings->setExploreLayout(m_filter.tab, static_cast<ExploreLayout>(layout));
}

// Counterpart of filterLocation(): an editor can take the current filter as a location, change it
// and hand it back here. Text that does not start with "/explore" is ignored.
void ExploreScreenState::applyFilterLocation(const QString &location) {
    if (!location.startsWith(QLatin1String("/explore"))) return;
    ExploreResultsFilter next = ExploreResultsFilter::fromUri(location);
    m_results->applyFacets(next);
}

QString ExploreScreenState::filterLocation() const {
    return m_results->filter().toLocation();
}

int ExploreScreenState::activeFacetCount() const {
    return m_results->filter().activeFacetCount();
}

QString ExploreScreenState::sortKey() const {
    return m_filter.sort.value_or(QStringLiteral("relevance"));
}

QString ExploreScreenState::sortLabel() const {
    return exploreResultSortLabel(sortKey());
}

// Built from the same availableSorts() list as sortLabels(), so a position in one fits the other.
QStringList ExploreScreenState::sortKeys() const {
    return m_results->availableSorts();
}

QStringList ExploreScreenState::sortLabels() const {
    QStringList out;
    for (const QString &key : m_results->availableSorts()) out << exploreResultSortLabel(key);
    return out;
}

int ExploreScreenState::pageCount() const {
    return m_results->pageCount();
}

// Keeps the controller's order, so a position in this list is the `rail` index openRailItem()
// expects.
QVariantList ExploreScreenState::rails() const {
    QVariantList out;
    for (const Rail &rail : m_landing->rails()) {
        QVariantMap map = rail.toVariant();
        // The one rail the client names itself; every other title is the service's.
        if (rail.key == QLatin1String("following_new"))
            map.insert(QStringLiteral("title"), currentLocalizations().homeSectionFollowingNew());
        out.push_back(map);
    }
    return out;
}

// The "you" tab without a query: the view with recency chips and buckets, as opposed to
// youSearch().
bool ExploreScreenState::youTab() const {
    return !landing() && m_filter.tab == QLatin1String("you") && !youSearch();
}

QVariantList ExploreScreenState::recencyChips() const {
    QVariantList out;
    const QString selected = m_results->filter().fRecency.value_or(QString());
    for (const QString &key : ExploreResultsFilter::recencyWords())
        out.push_back(QVariantMap{{QStringLiteral("key"), key},
                                  {QStringLiteral("label"), youRecencyChipLabel(key)},
                                  {QStringLiteral("selected"), key == selected}});
    return out;
}

namespace {
// The order in which the groups appear. Items whose source word is not listed here fall into no
// group, so a new source needs an entry.
const QStringList kYouBuckets{QStringLiteral("recent"), QStringLiteral("saved"), QStringLiteral("played"),
                              QStringLiteral("recommended"), QStringLiteral("following")};
}

// Sorts the flat item list into groups by looking up each item's id in youSources(). Items keep
// their relative order within a group, and a group with no items is left out.
QVariantList ExploreScreenState::youBuckets() const {
    QVariantList out;
    const QHash<QString, QString> &sources = m_results->youSources();
    for (const QString &bucket : kYouBuckets) {
        QVariantList items;
        for (const MediaItem &item : m_results->items())
            if (sources.value(item.id()) == bucket) items.push_back(QVariant::fromValue(item));
        if (items.isEmpty()) continue;
        out.push_back(QVariantMap{{QStringLiteral("bucket"), bucket},
                                  {QStringLiteral("title"), youRecencyChipLabel(bucket)},
                                  {QStringLiteral("items"), items}});
    }
    return out;
}

// Tapping the selected chip passes an empty key, which turns the choice off; another chip replaces
// it.
void ExploreScreenState::tapRecency(const QString &key) {
    const QString selected = m_results->filter().fRecency.value_or(QString());
    m_results->selectRecency(key == selected ? QString() : key);
}

// `index` counts within the bucket, so the walk repeats the selection made in youBuckets(). With A
// recent, B saved and C recent, ("recent", 1) counts A, skips B and opens C. An index that is
// negative or too large opens nothing.
void ExploreScreenState::openBucketItem(const QString &bucket, int index) {
    const QHash<QString, QString> &sources = m_results->youSources();
    int seen = 0;
    for (const MediaItem &item : m_results->items()) {
        if (sources.value(item.id()) != bucket) continue;
        if (seen++ == index) {
            m_d.openItem(item);
            return;
        }
    }
}

bool ExploreScreenState::railsLoading() const {
    return m_landing->loading();
}

bool ExploreScreenState::railsFailed() const {
    return !m_landing->errorText().isEmpty();
}

QStringList ExploreScreenState::recentSearches() const {
    return m_landing->recentSearches();
}

void ExploreScreenState::retryRails() {
    m_landing->refresh();
}

// Starts from a fresh filter on tracks, so nothing of the current one is carried along. Every rail
// key other than "moods" sets the genre, and an empty slug does nothing.
void ExploreScreenState::openRailChip(const QString &railKey, const QString &slug) {
    if (slug.isEmpty()) return;
    ExploreResultsFilter f = ExploreResultsFilter::forTab(QStringLiteral("tracks"));
    ExploreResultsFilter::Changes c;
    if (railKey == QLatin1String("moods")) c.fMood = slug;
    else c.fGenre = slug;
    navigate(f.copyWith(c).toLocation(), false);
}

void ExploreScreenState::searchRecent(const QString &query) {
    emit searchTextChosen(query);
    submitSearch(query);
}

void ExploreScreenState::removeRecent(const QString &query) {
    m_landing->removeRecent(query);
}

void ExploreScreenState::clearRecents() {
    m_landing->clearRecents();
}

// Each section carries its own shape because its tab decides the kind. Section and item positions
// are the indexes openYouItem() and seeAllYouSection() take.
QVariantList ExploreScreenState::youSections() const {
    QVariantList out;
    for (const YouSearchSection &section : m_results->youSections()) {
        QVariantList items;
        for (const MediaItem &item : section.items) items.push_back(QVariant::fromValue(item));
        out.push_back(QVariantMap{{QStringLiteral("tab"), section.tab},
                                  {QStringLiteral("title"), exploreResultTabLabel(section.tab)},
                                  {QStringLiteral("shape"), static_cast<int>(shape(kindOfTab(section.tab)))},
                                  {QStringLiteral("items"), items}});
    }
    return out;
}

QString ExploreScreenState::digits(int n) {
    return localizeDigits(QString::number(n), currentLocalizations());
}

// Closes the suggestions, then records the text unless it is blank; blank text is still submitted.
// From the landing page it opens a new location without a tab, while elsewhere the results
// controller handles the search.
void ExploreScreenState::submitSearch(const QString &text) {
    m_suggest->clear();
    setSuggestionsShown(false);
    if (!text.trimmed().isEmpty()) m_landing->persistRecent(text);
    if (landing()) {
        // Announced before navigating: if the router delivers the new location at once,
        // setLocation() and hydrate() run before navigate() returns.
        m_results->expectUserSearch(text);
        navigate(ExploreResultsFilter::locationForNewSearch(text), false);
    } else {
        m_results->submitSearch(text);
    }
}

// "discover" is not a results tab but the bare "/explore", so choosing it drops query and facets;
// on the landing page it does nothing.
void ExploreScreenState::selectTab(const QString &tab) {
    if (tab == QLatin1String("discover")) {
        if (!landing()) navigate(QStringLiteral("/explore"), false);
        return;
    }
    // The landing page has no query to keep, so a fresh filter is enough. Elsewhere the controller
    // makes the switch from its own filter.
    if (landing()) navigate(ExploreResultsFilter::forTab(tab).toLocation(), false);
    else m_results->selectTab(tab);
}

void ExploreScreenState::selectSort(const QString &sort) {
    m_results->selectSort(sort);
}

void ExploreScreenState::goToPage(int page) {
    m_results->goToPage(page);
}

void ExploreScreenState::clearFilters() {
    m_results->applyFacets(clearAllFacets(m_results->filter()));
}

void ExploreScreenState::retry() {
    m_results->retry();
}

// The selection is logged first, and the item that logResultSelected() returns is the one opened.
void ExploreScreenState::openItem(int index) {
    const QList<MediaItem> &items = m_results->items();
    if (index < 0 || index >= items.size()) return;
    m_d.openItem(m_results->logResultSelected(items.at(index)));
}

void ExploreScreenState::openYouItem(int section, int index) {
    const QList<YouSearchSection> &sections = m_results->youSections();
    if (section < 0 || section >= sections.size()) return;
    if (index < 0 || index >= sections.at(section).items.size()) return;
    m_d.openItem(m_results->logResultSelected(sections.at(section).items.at(index)));
}

// Opens the item directly: unlike openItem() and openYouItem(), it logs no search result
// selection.
void ExploreScreenState::openRailItem(int rail, int index) {
    const QList<Rail> &rails = m_landing->rails();
    if (rail < 0 || rail >= rails.size()) return;
    if (index < 0 || index >= rails.at(rail).items.size()) return;
    m_d.openItem(rails.at(rail).items.at(index));
}

// Rails not named here, such as "moods", give an empty string, on which seeAllRail() does nothing.
QString ExploreScreenState::railSeeAllLocation(const QString &key) {
    if (key == QLatin1String("trending")) return QStringLiteral("/explore/rail/trending");
    if (key == QLatin1String("popular_week")) return QStringLiteral("/explore/rail/popular_week");
    if (key == QLatin1String("recently_viewed")) return QStringLiteral("/library/continue-watching");
    if (key == QLatin1String("following_new")) return QStringLiteral("/library/artists");
    return {};
}

void ExploreScreenState::seeAllRail(const QString &key) {
    const QString location = railSeeAllLocation(key);
    if (!location.isEmpty()) navigate(location, false);
}

// Moves from the sectioned search to the section's own tab with the same query: "jazz" in the
// albums section leads to albums for "jazz". Other filter fields are not carried over.
void ExploreScreenState::seeAllYouSection(int section) {
    const QList<YouSearchSection> &sections = m_results->youSections();
    if (section < 0 || section >= sections.size()) return;
    navigate(ExploreResultsFilter::forTab(sections.at(section).tab, m_filter.q).toLocation(), false);
}

} // namespace vel
