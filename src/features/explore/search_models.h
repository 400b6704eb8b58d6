#pragma once
// What the search, facet and suggestion sources answer.

#include "core/models/media_item.h"
#include "core/utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vel {

// One page of results.
struct SearchResultsPage {
    QList<MediaItem> items;
    int total = 0;
    int page = 1;
    int pageSize = 0;
    // Never empty: ["relevance"] when the service names none.
    QStringList availableSorts;
    // Results of the "you" tab: item id → source bucket ("recent", "saved", …).
    QHash<QString, QString> youSources;
};

struct SearchFacetTagOption {
    QString value;
    QString label;
    bool operator==(const SearchFacetTagOption &) const = default;
};

struct SearchFacetRange {
    int min = 0;
    int max = 0;
    bool operator==(const SearchFacetRange &) const = default;
};

// One facet definition. Its options stay raw until read, so a malformed option
// fails only the reader that looks at it.
struct SearchFacet {
    QString key;
    QString label;
    QString control; // "multi", "single", "year_range", "range"
    bool searchable = false;
    bool multi = false;
    QString param;
    Json options; // a list of tag options, a range object, or null

    // Object elements of a list, in order; empty for anything else. Throws
    // JsonError when a "value" or "label" is not text or a "count" not a number.
    QList<SearchFacetTagOption> tagOptions() const;
    // The range of an object; none for anything else. Throws JsonError when
    // "min" or "max" is not a number.
    std::optional<SearchFacetRange> rangeOptions() const;
};

// In this order.
enum class SuggestType { History, Media, Person, Genre };

struct SuggestItem {
    QString id;
    QString kind; // "track", "album", "movie", "series", "podcast", "person", "genre", …
    QString title;
    QString subtitle;
    SuggestType type = SuggestType::Media;
    bool operator==(const SuggestItem &) const = default;
};

} // namespace vel
