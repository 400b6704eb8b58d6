/*
 * Holds the items in a list from oldest to newest, with a hash from id to list position, so
 * replacing and evicting need no search through the list. Both structures must change together.
 */
#include "core/cache/media_item_registry.h"

namespace vel {

void MediaItemRegistry::registerItem(const MediaItem &item) {
    if (auto it = m_index.find(item.id()); it != m_index.end()) {
        m_order.erase(*it);
        m_index.erase(it);
    }
    m_order.push_back(item);
    // Iterators of a std::list stay valid while other elements come and go, which is what allows
    // the index to store them.
    m_index.insert(item.id(), std::prev(m_order.end()));
    while (static_cast<int>(m_order.size()) > m_capacity) {
        // The id is read from the front item, so the index entry goes first. With capacity 2,
        // registering a, b, a, c drops b.
        m_index.remove(m_order.front().id());
        m_order.pop_front();
    }
}

void MediaItemRegistry::registerAll(const QList<MediaItem> &items) {
    for (const auto &item : items) registerItem(item);
}

std::optional<MediaItem> MediaItemRegistry::lookup(const QString &id) const {
    auto it = m_index.constFind(id);
    if (it == m_index.cend()) return std::nullopt;
    return **it;
}

QList<MediaItem> MediaItemRegistry::items() const {
    return QList<MediaItem>(m_order.cbegin(), m_order.cend());
}

QHash<QString, MediaItem> MediaItemRegistry::byId() const {
    QHash<QString, MediaItem> out;
    out.reserve(static_cast<qsizetype>(m_order.size()));
    for (const auto &item : m_order) out.insert(item.id(), item);
    return out;
}

MediaItemRegistry &mediaItemRegistry() {
    static MediaItemRegistry *instance = new MediaItemRegistry();
    return *instance;
}

} // namespace vel
