#pragma once
// One page of explore results, in the form the disk mirror of the explore cache
// keeps it.

#include "core/models/media_item.h"

#include <QList>

namespace vel {

class ExplorePage {
public:
    ExplorePage(QList<MediaItem> items, bool hasMore);

    const QList<MediaItem> &items() const { return m_items; }
    bool hasMore() const { return m_hasMore; }

    // {"items", "hasMore"}
    Json toJson() const;
    // Both keys are required; a missing key, a null or non-object element or a
    // value of another type throws JsonError.
    static ExplorePage fromJson(const Json &json);

    bool operator==(const ExplorePage &) const = default;

private:
    QList<MediaItem> m_items;
    bool m_hasMore;
};

} // namespace vel
