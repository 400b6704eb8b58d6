/*
 * Reads a facet's raw options on demand, either as a list of tags or as a numeric range; options
 * of the other shape give an empty result instead of an error.
 */
#include "features/explore/search_models.h"

#include "features/home/content_item_mapper.h"

namespace vel {

QList<SearchFacetTagOption> SearchFacet::tagOptions() const {
    QList<SearchFacetTagOption> out;
    if (!options.is_array()) return out;
    for (const Json &option : options) {
        if (!option.is_object()) continue;
        (void)json::optional<double>(option, "count");
        out.push_back({json::optional<QString>(option, "value").value_or(QString()),
                       json::optional<QString>(option, "label").value_or(QString())});
    }
    return out;
}

std::optional<SearchFacetRange> SearchFacet::rangeOptions() const {
    if (!options.is_object()) return std::nullopt;
    const auto min = json::optional<double>(options, "min");
    const auto max = json::optional<double>(options, "max");
    // A missing bound becomes 0, so options holding only a "min" of 1990 read as 1990 to 0.
    return SearchFacetRange{min ? truncatedInt(*min) : 0, max ? truncatedInt(*max) : 0};
}

} // namespace vel
