#pragma once
// The whole state of the explore page as a value: tab, query, sort, facets,
// the "you" tab's recency and the page. Every "/explore" location, a home
// section's "See All" and the search request's query are built from it.

#include "features/explore/form_encoding.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vel {

class ExploreResultsFilter {
public:
    // Sort keys and recency words in display order.
    static const QStringList &sortKeys();
    static const QStringList &recencyWords();

    // What copyWith() changes; a value left out keeps the field, a clear flag
    // removes it and wins over a value given with it. The page is never
    // carried over: left out, it is 1.
    struct Changes {
        std::optional<QString> tab;
        std::optional<QString> q;
        std::optional<QString> sort;
        std::optional<QString> fGenre;
        std::optional<QString> fMood;
        std::optional<QString> fCountry;
        std::optional<QString> fArtist;
        std::optional<QString> fYear;
        std::optional<QString> fRatingMin;
        std::optional<QString> fRatingMax;
        std::optional<QString> fLanguage;
        std::optional<QString> fRecency;
        std::optional<int> page;
        bool clearSort = false;
        bool clearFGenre = false;
        bool clearFMood = false;
        bool clearFCountry = false;
        bool clearFArtist = false;
        bool clearFYear = false;
        bool clearFRatingMin = false;
        bool clearFRatingMax = false;
        bool clearFLanguage = false;
        bool clearFRecency = false;
    };

    ExploreResultsFilter() = default;

    // Parses the query of a location ("/explore?tab=…"); invalid values fall
    // back to their defaults without a message.
    static ExploreResultsFilter fromUri(const QString &location);
    // A filter on `tab` (explicit) with the query `q`, as the rewrites and the
    // home sections build them.
    static ExploreResultsFilter forTab(const QString &tab, const QString &q = {});

    // The location's query keys in their fixed order, only those that are set.
    QueryPairs toQueryParams() const;
    QString toLocation() const;
    ExploreResultsFilter copyWith(const Changes &changes) const;
    // "/explore", or "/explore?q=…" with the trimmed query and no tab.
    static QString locationForNewSearch(const QString &query);
    // Set facets other than sort, recency and query; the two ratings count once.
    int activeFacetCount() const;
    // "ExploreResultsFilter(<location>)"
    QString toString() const;

    bool operator==(const ExploreResultsFilter &other) const;

    QString tab = QStringLiteral("tracks");
    bool tabExplicit = false;
    QString q;
    std::optional<QString> sort;
    std::optional<QString> fGenre;
    std::optional<QString> fMood;
    std::optional<QString> fCountry;
    std::optional<QString> fArtist;
    std::optional<QString> fYear;
    std::optional<QString> fRatingMin;
    std::optional<QString> fRatingMax;
    std::optional<QString> fLanguage;
    std::optional<QString> fRecency;
    int page = 1;
};

size_t qHash(const ExploreResultsFilter &filter, size_t seed = 0) noexcept;

// The tab of an older location's item type word ("song" → "tracks", "episode"
// → "series", …); nothing for a word not in the table.
std::optional<QString> exploreTabForTypeWord(const QString &word);

// Where an older explore location now lives, or nothing to keep it. Runs as
// one router redirect before any explore page is built.
std::optional<QString> rewriteOlderExploreLocation(const QString &location);

} // namespace vel
