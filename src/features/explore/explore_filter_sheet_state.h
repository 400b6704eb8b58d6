#pragma once
// The filter sheet's edited copy of the explore filter: the facets of its tab,
// one section per facet, the artist lookup and the two sliders. Nothing leaves
// it before "Show results" hands the draft's location back to the page.

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "features/explore/explore_results_filter.h"
#include "features/explore/search_models.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vel {

class SearchFacetsRepository;
class SuggestRepository;

// The rules of the sheet, free of any state so they read as tables.
namespace filter_sheet {

constexpr int kVisibleTags = 12;
constexpr Millis kArtistDebounce{300};

// The values selected in a comma-joined field, in order.
QStringList valuesOf(const std::optional<QString> &field);
// `value` added at the end, or removed; an empty set clears the field.
std::optional<QString> toggledValues(const std::optional<QString> &field, const QString &value);
// Indexes of the options shown: those whose shown label contains the trimmed,
// lower-cased query; else, with more than twelve and not expanded, the first
// twelve plus every later selected one; else all.
QList<int> visibleOptions(const QStringList &shownLabels, const QStringList &values, const QStringList &selected,
                          const QString &query, bool expanded);
// "1990" → (1990, 1990), "1990-2000" → (1990, 2000); anything else nothing.
std::optional<std::pair<int, int>> parseYearRange(const std::optional<QString> &year);
// The field for slider ends `lo`..`hi` over `min`..`max`: none at the limits.
std::optional<QString> syncedYear(double lo, double hi, int min, int max);
// A whole number without decimals, anything else with one.
QString formatRating(double value);
// The number in a rating field, or nothing when absent or not a number.
std::optional<double> ratingValue(const std::optional<QString> &field);
// The slider's ends as first shown: ordered and clamped into the range, so a
// reversed or out-of-range location still draws a usable slider.
std::pair<double, double> initialEnds(std::optional<double> lo, std::optional<double> hi, double min, double max);

} // namespace filter_sheet

class ExploreFilterSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page's location when the sheet opened; set once.
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY changed)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(bool resetEnabled READ resetEnabled NOTIFY changed)
    Q_PROPERTY(QString draftLocation READ draftLocation NOTIFY changed)
public:
    enum class Phase { Loading, Failed, Ready };
    Q_ENUM(Phase)

    struct Dependencies {
        // Defaults: the installed sources, else the sample ones; the system scheduler.
        SearchFacetsRepository *facets = nullptr;
        SuggestRepository *suggest = nullptr;
        Scheduler *scheduler = nullptr;
    };

    explicit ExploreFilterSheetState(QObject *parent = nullptr);
    ExploreFilterSheetState(Dependencies dependencies, QObject *parent = nullptr);
    ~ExploreFilterSheetState() override;

    QString location() const { return m_location; }
    void setLocation(const QString &location);
    // For C++ callers: the same as setting the location.
    void start(const ExploreResultsFilter &filter);

    Phase phase() const { return m_phase; }
    const ExploreResultsFilter &draft() const { return m_draft; }
    QString draftLocation() const { return m_draft.toLocation(); }
    bool resetEnabled() const { return m_draft.activeFacetCount() > 0; }
    bool artistSearching() const { return m_artistSearching; }
    const QList<SuggestItem> &artistResults() const { return m_artistResults; }
    QString artistLabel() const { return m_artistLabel.value_or(QString()); }
    std::pair<double, double> yearEnds() const { return {m_yearLow.value_or(0), m_yearHigh.value_or(0)}; }
    std::pair<double, double> ratingEnds() const { return {m_ratingLow.value_or(0), m_ratingHigh.value_or(0)}; }

    // One map per shown facet; its "kind" is "tags", "artist", "year" or "rating".
    QVariantList sections() const;

    Q_INVOKABLE void toggleTag(const QString &key, const QString &value);
    Q_INVOKABLE void setSectionQuery(const QString &key, const QString &text);
    Q_INVOKABLE void toggleExpanded(const QString &key);
    Q_INVOKABLE void artistQueryChanged(const QString &text);
    Q_INVOKABLE void pickArtist(int index);
    Q_INVOKABLE void clearArtist();
    Q_INVOKABLE void moveYear(double low, double high);
    Q_INVOKABLE void moveRating(double low, double high);
    Q_INVOKABLE void reset();
    // The sheet closed: a pending lookup is dropped and later answers too.
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    QCoro::Task<> loadFacets(QString tab);
    QCoro::Task<> lookUpArtist(QString query, quint64 generation);
    void ensureSliderEnds();
    void edit(const ExploreResultsFilter::Changes &changes);
    const SearchFacet *facetOfControl(const QString &control) const;
    std::optional<QString> *tagField(const QString &key);
    void notify();

    Dependencies m_d;
    QString m_location;
    bool m_started = false;
    bool m_closed = false;
    Phase m_phase = Phase::Loading;
    QList<SearchFacet> m_facets;
    ExploreResultsFilter m_draft;

    QString m_artistQuery;
    QList<SuggestItem> m_artistResults;
    bool m_artistSearching = false;
    std::optional<QString> m_artistLabel;
    TimerHandle m_artistTimer;
    quint64 m_artistRequest = 0;

    QSet<QString> m_expanded;
    QHash<QString, QString> m_sectionQueries;
    std::optional<double> m_yearLow, m_yearHigh, m_ratingLow, m_ratingHigh;
    LifeToken m_life;
};

} // namespace vel
