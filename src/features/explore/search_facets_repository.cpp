/*
 * Supplies the filter facets of each explore tab, either built from the sample catalog or parsed
 * from the service's answer. Both sources produce the same SearchFacet list, so callers work
 * through the base class. One process-wide slot holds the installed source: the initializer fills
 * it with the remote one if it is empty, and searchFacetsRepository() falls back to a shared
 * sample while nothing is installed.
 */
#include "features/explore/search_facets_repository.h"

#include "core/data/demo_catalog.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "features/explore/form_encoding.h"
#include "features/home/content_item_mapper.h"

#include <QRegularExpression>

#include <memory>

namespace vel {

namespace {

struct FacetOption {
    const char *value;
    const char *label;
    int count;
};

Json facetOptionsOf(std::initializer_list<FacetOption> options, bool withCounts = true) {
    Json out = Json::array();
    for (const FacetOption &o : options) {
        Json option = {{"value", o.value}, {"label", o.label}};
        // Without counts the key is left out altogether, so a reader can tell "not counted" from a
        // count of zero.
        if (withCounts) option["count"] = o.count;
        out.push_back(std::move(option));
    }
    return out;
}

SearchFacet makeFacet(const char *key, const char *label, const char *control, bool searchable, bool multi,
                  const char *param, Json options) {
    return SearchFacet{QString::fromLatin1(key), QString::fromLatin1(label), QString::fromLatin1(control),
                       searchable, multi, QString::fromLatin1(param), std::move(options)};
}

// A multi-select facet without a search field, whose label is its key with a capital: "genre"
// reads "Genre". The key must not be empty, since its first character is replaced.
SearchFacet tagFacet(const char *key, const char *param, Json options) {
    QString label = QString::fromLatin1(key);
    label[0] = label[0].toUpper();
    SearchFacet f = makeFacet(key, "", "multi", false, true, param, std::move(options));
    f.label = label;
    return f;
}

// Counts the catalog's items per genre and lists the genres in the order they first appear. The
// separate list is needed because QHash keeps no order.
Json facetGenreOptions() {
    QStringList order;
    QHash<QString, int> counts;
    for (const MediaItem &item : allCatalogItems()) {
        if (!item.genre()) continue;
        // This check has to come before the increment, which inserts the genre.
        if (!counts.contains(*item.genre())) order << *item.genre();
        ++counts[*item.genre()];
    }
    Json out = Json::array();
    for (const QString &genre : order)
        out.push_back({{"value", genreSlug(genre).toStdString()}, {"label", genre.toStdString()}, {"count", counts[genre]}});
    return out;
}

SearchFacet yearFacet() {
    std::optional<int> low, high;
    for (const MediaItem &item : allCatalogItems()) {
        if (!item.year()) continue;
        // The first year found seeds both ends, and later ones widen them: 1999, 2010, 1985 end as
        // 1985 to 2010. With no year in the catalog the range is 0 to 0.
        low = std::min(low.value_or(*item.year()), *item.year());
        high = std::max(high.value_or(*item.year()), *item.year());
    }
    return makeFacet("year", "Year", "year_range", false, false, "f_year",
                 Json{{"min", low.value_or(0)}, {"max", high.value_or(0)}});
}

// These counts are fixed sample numbers, not tallied from the catalog as the genre counts are.
Json moodOptions() {
    return facetOptionsOf({{"chill", "Chill", 24}, {"energetic", "Energetic", 19}, {"romantic", "Romantic", 15},
                      {"dramatic", "Dramatic", 11}, {"workout", "Workout", 8}, {"focus", "Focus", 6}});
}

Json countryOptions() {
    return facetOptionsOf({{"iran", "Iran", 20}, {"united-states", "United States", 25}, {"france", "France", 8}});
}

Json languageOptions() {
    return facetOptionsOf({{"english", "English", 40}, {"persian", "Persian", 30}, {"spanish", "Spanish", 10}});
}


} // namespace

QString genreSlug(const QString &name) {
    // A hyphen is outside the kept set too, so it merges with its neighbours: "R&B / Soul" gives
    // "r-b-soul". A name without any a-z or 0-9 after lower-casing gives an empty slug.
    static const QRegularExpression kRuns(QStringLiteral("[^a-z0-9]+"));
    QString slug = name.trimmed().toLower();
    slug.replace(kRuns, QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-'))) slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
    return slug;
}

// The order of each returned list is fixed here. The artist facet is searchable and carries null
// options instead of a list, and a tab not named below has no facets.
QList<SearchFacet> SearchFacetsRepository::facetsNow(const QString &tab) {
    if (tab == QLatin1String("tracks") || tab == QLatin1String("albums")) {
        return {tagFacet("genre", "f_genre", facetGenreOptions()), tagFacet("mood", "f_mood", moodOptions()),
                makeFacet("artist", "Artist", "multi", true, true, "f_artist", nullptr), yearFacet(),
                tagFacet("language", "f_language", languageOptions())};
    }
    if (tab == QLatin1String("movies") || tab == QLatin1String("series")) {
        return {tagFacet("genre", "f_genre", facetGenreOptions()), yearFacet(),
                tagFacet("country", "f_country", countryOptions()),
                tagFacet("language", "f_language", languageOptions()),
                makeFacet("rating", "Rating", "range", false, false, "f_rating_min", Json{{"min", 0}, {"max", 10}})};
    }
    if (tab == QLatin1String("you")) {
        return {makeFacet("recency", "Recency", "single", false, false, "f_recency",
                      facetOptionsOf({{"recent", "Recent", 0}, {"saved", "Saved", 0}, {"played", "Played", 0},
                                 {"recommended", "Recommended", 0}},
                                false))};
    }
    return {};
}

QCoro::Task<QList<SearchFacet>> SearchFacetsRepository::fetch(QString tab) {
    co_return facetsNow(tab);
}

QList<SearchFacet> RemoteSearchFacetsRepository::facetsFromJson(const Json &answer) {
    QList<SearchFacet> out;
    const Json &facets = jsonField(answer, "facets");
    // A null "facets" means an empty list, but any other value that is not an array is an error.
    if (!facets.is_null() && !facets.is_array()) json::throwWrongType("facets", "array", facets);
    if (!facets.is_array()) return out;
    for (const Json &f : facets) {
        if (!f.is_object()) continue;
        // The values are positional and must follow the field order of SearchFacet, as in
        // makeFacet. Options are passed on unchecked, since their shape depends on the control: a
        // list of choices or a min and max.
        out.push_back(SearchFacet{json::optional<QString>(f, "key").value_or(QString()),
                                  json::optional<QString>(f, "label").value_or(QString()),
                                  json::optional<QString>(f, "control").value_or(QString()),
                                  json::optional<bool>(f, "searchable").value_or(false),
                                  json::optional<bool>(f, "multi").value_or(false),
                                  json::optional<QString>(f, "param").value_or(QString()), jsonField(f, "options")});
    }
    return out;
}

// The client is held by reference and must outlive the request; `tab` is taken by value, so the
// coroutine owns its copy.
QCoro::Task<QList<SearchFacet>> RemoteSearchFacetsRepository::fetch(QString tab) {
    const Json answer = co_await m_client.get(QStringLiteral("/search/facets?tab=") + formEncode(tab));
    co_return facetsFromJson(answer);
}

namespace {
// A function-local static is built on first use, so the slot is ready even when called during
// static initialization.
std::unique_ptr<SearchFacetsRepository> &facetsSlot() {
    static std::unique_ptr<SearchFacetsRepository> slot;
    return slot;
}
} // namespace

SearchFacetsRepository *appSearchFacetsRepository() {
    return facetsSlot().get();
}

void installAppSearchFacetsRepository(std::unique_ptr<SearchFacetsRepository> repository) {
    // The former repository is destroyed here, so pointers and references obtained earlier dangle.
    // Passing null empties the slot and brings the sample back.
    facetsSlot() = std::move(repository);
}

QCoro::Task<> initAppSearchFacetsRepository() {
    // A repository installed beforehand stays, and a repeated call changes nothing.
    if (!facetsSlot()) facetsSlot() = std::make_unique<RemoteSearchFacetsRepository>(appApiClient());
    co_return;
}

SearchFacetsRepository &searchFacetsRepository() {
    static SearchFacetsRepository sample;
    return facetsSlot() ? *facetsSlot() : sample;
}

} // namespace vel
