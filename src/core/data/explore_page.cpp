/*
 * Writes a page of items and its hasMore flag as JSON and reads them back strictly, giving up on
 * malformed input rather than returning part of a page.
 */
#include "core/data/explore_page.h"

#include "core/models/json_fields.h"

namespace vel {

ExplorePage::ExplorePage(QList<MediaItem> items, bool hasMore) : m_items(std::move(items)), m_hasMore(hasMore) {}

Json ExplorePage::toJson() const {
    Json out = Json::object();
    out["items"] = fields::records(m_items);
    out["hasMore"] = m_hasMore;
    return out;
}

ExplorePage ExplorePage::fromJson(const Json &in) {
    const Json &array = json::requiredArray(in, "items");
    QList<MediaItem> items;
    items.reserve(static_cast<qsizetype>(array.size()));
    // One bad element abandons the whole page, while an empty array is valid.
    for (const Json &element : array) {
        if (!element.is_object()) json::throwWrongType("items", "array of objects", element);
        items.push_back(MediaItem::fromJson(element));
    }
    return ExplorePage(std::move(items), json::required<bool>(in, "hasMore"));
}

} // namespace vel
