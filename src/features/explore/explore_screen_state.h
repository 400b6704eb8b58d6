#pragma once
// The explore page's state for every "/explore" location: which view shows
// (landing, "you" rails or results), the tab row, the toolbar, the pager and
// the actions, over the results and landing controllers. The location is the
// page's only truth: every action leaves as a new location and comes back
// through setLocation().

#include "features/explore/explore_results_filter.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vel {

class ExploreController;
class ExploreRepository;
class ExploreResultsController;
class SearchResultsRepository;
class SuggestController;
class SuggestRepository;
class Scheduler;
class MediaItem;
class SettingsService;

// The tab's label in the current language; an unknown key shows as itself.
QString exploreResultTabLabel(const QString &tab);
// The sort's label; any key not in the table reads "Relevance".
QString exploreResultSortLabel(const QString &sort);
// A "you" bucket's label; any key not in the table reads "Recommended".
QString youRecencyChipLabel(const QString &key);
struct SuggestItem;
// The glyph leading a suggestion's row: a clock for history, a person, a tag
// for a genre, the kind's glyph for media (a magnifier for other kinds).
QString suggestionGlyph(const SuggestItem &suggestion);
// The pager's page numbers around `current`, 0 standing for a gap.
QList<int> explorePagerVisiblePages(int current, int count, int radius);
struct ExploreFacetChip {
    QString id;
    QString label;
    QString value;
};
// The active facets as the facet bar shows them, in its order.
QList<ExploreFacetChip> exploreFacetChips(const ExploreResultsFilter &filter, const QString &languageCode);
// The filter with its eight facet values cleared (query, tab, sort and
// recency kept, page 1).
ExploreResultsFilter clearAllFacets(const ExploreResultsFilter &filter);

class ExploreScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool landing READ landing NOTIFY changed)
    Q_PROPERTY(bool showToolbar READ showToolbar NOTIFY changed)
    Q_PROPERTY(bool tabShowsFacets READ tabShowsFacets NOTIFY changed)
    Q_PROPERTY(bool tabShowsSort READ tabShowsSort NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
    Q_PROPERTY(QStringList tabKeys READ tabKeys NOTIFY changed)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY changed)
    Q_PROPERTY(int selectedTabIndex READ selectedTabIndex NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(int itemShape READ itemShape NOTIFY changed)
    Q_PROPERTY(int activeFacetCount READ activeFacetCount NOTIFY changed)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY changed)
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY changed)
    Q_PROPERTY(QStringList sortKeys READ sortKeys NOTIFY changed)
    Q_PROPERTY(QStringList sortLabels READ sortLabels NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(QVariantList rails READ rails NOTIFY changed)
    Q_PROPERTY(QVariantList youSections READ youSections NOTIFY changed)
    Q_PROPERTY(QVariantList facetChips READ facetChips NOTIFY changed)
    Q_PROPERTY(QString filtersBadge READ filtersBadge NOTIFY changed)
    Q_PROPERTY(QString filtersSemanticLabel READ filtersSemanticLabel NOTIFY changed)
    Q_PROPERTY(bool showLayoutToggle READ showLayoutToggle NOTIFY changed)
    Q_PROPERTY(int layout READ layout NOTIFY changed)
    Q_PROPERTY(bool youTab READ youTab NOTIFY changed)
    Q_PROPERTY(QVariantList recencyChips READ recencyChips NOTIFY changed)
    Q_PROPERTY(QVariantList youBuckets READ youBuckets NOTIFY changed)
    Q_PROPERTY(bool railsLoading READ railsLoading NOTIFY changed)
    Q_PROPERTY(bool railsFailed READ railsFailed NOTIFY changed)
    Q_PROPERTY(QStringList recentSearches READ recentSearches NOTIFY changed)
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(bool suggestionsShown READ suggestionsShown NOTIFY suggestionsChanged)
public:
    enum class Body { Landing, Loading, Error, FilteredEmpty, Empty, Results, YouResults };
    Q_ENUM(Body)

    struct Dependencies {
        // Defaults: the installed sources (else the sample ones), isSignedIn(),
        // and the app router's history for navigation.
        SearchResultsRepository *search = nullptr;
        ExploreRepository *explore = nullptr;
        std::function<bool()> authenticated;
        std::function<void(const QString &location, bool replace)> navigate;
        std::function<void(const MediaItem &item)> openItem;
        // Defaults: the installed suggestion source over appSuggestCache(),
        // on the system scheduler.
        SuggestRepository *suggest = nullptr;
        Scheduler *scheduler = nullptr;
        // Default: the app's settings.
        SettingsService *settings = nullptr;
    };

    explicit ExploreScreenState(QObject *parent = nullptr);
    ExploreScreenState(Dependencies dependencies, QObject *parent = nullptr);
    ~ExploreScreenState() override;

    QString location() const { return m_location; }
    void setLocation(const QString &location);

    ExploreResultsController &results() { return *m_results; }
    const ExploreResultsFilter &filter() const { return m_filter; }
    Body body() const;
    bool landing() const;
    bool youSearch() const;
    bool tabShowsFacets() const;
    bool tabShowsSort() const;
    bool showToolbar() const;
    QString query() const { return m_filter.q; }
    QString pageTitle() const;
    QStringList tabKeys() const;
    QStringList tabLabels() const;
    int selectedTabIndex() const;
    QVariantList items() const;
    int itemShape() const;
    int activeFacetCount() const;
    QString sortLabel() const;
    // The filter's sort, "relevance" without one.
    QString sortKey() const;
    QStringList sortKeys() const;
    QStringList sortLabels() const;
    int page() const { return m_filter.page; }
    int pageCount() const;
    QVariantList rails() const;
    // The "you" tab without a query: recency chips over the items grouped by
    // their source bucket.
    bool youTab() const;
    // {key, label, selected} for "recent", "saved", "played", "recommended".
    QVariantList recencyChips() const;
    // {bucket, title, items} for each bucket with items, in bucket order.
    QVariantList youBuckets() const;
    // The selected chip clears the recency, another selects it.
    Q_INVOKABLE void tapRecency(const QString &key);
    Q_INVOKABLE void openBucketItem(const QString &bucket, int index);
    bool railsLoading() const;
    bool railsFailed() const;
    QStringList recentSearches() const;
    // Drops the cached rails and loads them again.
    Q_INVOKABLE void retryRails();
    // A chip of the "moods" rail filters songs by mood, any other chips rail
    // by genre.
    Q_INVOKABLE void openRailChip(const QString &railKey, const QString &slug);
    // Searches a recent query as if typed and submitted.
    Q_INVOKABLE void searchRecent(const QString &query);
    Q_INVOKABLE void removeRecent(const QString &query);
    Q_INVOKABLE void clearRecents();
    QVariantList youSections() const;

    // The active facet count in the language's digits ("" for none), and the
    // button's spoken label, which keeps plain digits.
    QString filtersBadge() const;
    QString filtersSemanticLabel() const;
    // Off the landing and not for a "you" search.
    bool showLayoutToggle() const;
    // The tab's layout: 0 cards, 1 rows.
    int layout() const;
    Q_INVOKABLE void setLayout(int layout);
    // What the filter sheet handed back: the edited filter's location. An
    // equal filter leaves the location alone.
    Q_INVOKABLE void applyFilterLocation(const QString &location);
    // The location the filter sheet opens on.
    Q_INVOKABLE QString filterLocation() const;

    QVariantList suggestions() const;
    // One chip per facet value present: {id, label, semanticLabel, deleteLabel}.
    QVariantList facetChips() const;
    // The filter less that facet (rating: both ends).
    Q_INVOKABLE void removeFacet(const QString &id);
    // The panel under the field: opened by a non-empty list while the field
    // has focus (or by focus while one is held); closed by an empty list, a
    // tap outside or Escape. Losing focus alone keeps it.
    bool suggestionsShown() const { return m_suggestionsShown; }
    Q_INVOKABLE void queryEdited(const QString &text);
    Q_INVOKABLE void setSearchFocused(bool focused);
    Q_INVOKABLE void dismissSuggestions();
    // Searches the suggestion's title as if typed and submitted.
    Q_INVOKABLE void selectSuggestion(int index);
    SuggestController &suggestController() { return *m_suggest; }

    Q_INVOKABLE void submitSearch(const QString &text);
    Q_INVOKABLE void selectTab(const QString &tab);
    Q_INVOKABLE void selectSort(const QString &sort);
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openItem(int index);
    // Rows show quick download for songs, albums and podcasts; the grid only
    // on the albums and podcasts tabs.
    Q_INVOKABLE bool rowShowsQuickDownload(int index) const;
    bool gridShowsQuickDownload() const;
    Q_PROPERTY(bool gridShowsQuickDownload READ gridShowsQuickDownload NOTIFY changed)
    // "m:ss" or "h:mm:ss" of the item's duration in the language's digits; ""
    // without one.
    Q_INVOKABLE QString durationText(int index) const;
    Q_INVOKABLE void openYouItem(int section, int index);
    Q_INVOKABLE void openRailItem(int rail, int index);
    Q_INVOKABLE void seeAllYouSection(int section);
    // Where a landing rail's "See all" leads; empty for a rail without one.
    Q_INVOKABLE static QString railSeeAllLocation(const QString &railKey);
    Q_INVOKABLE void seeAllRail(const QString &railKey);
    // The number in the current language's digits.
    Q_INVOKABLE static QString digits(int n);
    // 0 stands for a gap.
    Q_INVOKABLE static QList<int> visiblePages(int current, int count, int radius) {
        return explorePagerVisiblePages(current, count, radius);
    }

signals:
    void changed();
    void suggestionsChanged();
    // A new location brought a filter that differs from the one shown.
    void filterApplied();
    // A new location was taken over; its query, for the field.
    void queryApplied(const QString &query);
    // The chosen suggestion's title, for the field.
    void searchTextChosen(const QString &text);

private:
    void navigate(const QString &location, bool replace);
    void setSuggestionsShown(bool shown);

    Dependencies m_d;
    std::unique_ptr<ExploreResultsController> m_results;
    std::unique_ptr<ExploreController> m_landing;
    std::unique_ptr<SuggestController> m_suggest;
    bool m_searchFocused = false;
    bool m_suggestionsShown = false;
    QString m_location;
    ExploreResultsFilter m_filter;
    bool m_disposed = false;
};

} // namespace vel
