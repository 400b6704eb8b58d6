#pragma once
// The last item seen under each id. Watch history, deep links, playback's
// catalog lookup and the library lists often hold only an id; they resolve
// it here instead of asking the service again.

#include "core/models/media_item.h"

#include <QHash>
#include <QList>
#include <QString>

#include <list>
#include <optional>

namespace vel {

class MediaItemRegistry {
public:
    static constexpr int kCapacity = 512;

    explicit MediaItemRegistry(int capacity = kCapacity) : m_capacity(capacity) {}
    MediaItemRegistry(const MediaItemRegistry &) = delete;
    MediaItemRegistry &operator=(const MediaItemRegistry &) = delete;

    // Stores `item` under its id as the newest entry, replacing an earlier
    // item of that id, and drops the oldest beyond the capacity. (`register`
    // is a reserved word in C++.)
    void registerItem(const MediaItem &item);
    void registerAll(const QList<MediaItem> &items);
    // Does not change the order.
    std::optional<MediaItem> lookup(const QString &id) const;
    // Copies made at the call: the items oldest first, and the id → item map.
    QList<MediaItem> items() const;
    QHash<QString, MediaItem> byId() const;

    int size() const { return static_cast<int>(m_index.size()); }
    int capacity() const { return m_capacity; }

private:
    using Order = std::list<MediaItem>;
    int m_capacity;
    Order m_order;
    QHash<QString, Order::iterator> m_index;
};

// The process-wide registry, created on first use and never destroyed.
MediaItemRegistry &mediaItemRegistry();

} // namespace vel
