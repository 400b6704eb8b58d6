#pragma once
// A titled row of items.

#include "core/models/media_item.h"

#include <QList>

namespace vel {

class MediaSection {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString title READ title)

public:
    MediaSection() = default;
    MediaSection(QString title, QList<MediaItem> items);
    MediaSection(QString id, QString title, QList<MediaItem> items);

    // Empty when the section has no id.
    const QString &id() const { return m_id; }
    const QString &title() const { return m_title; }
    const QList<MediaItem> &items() const { return m_items; }

    // The shape of the first item's kind; nothing for a section without items,
    // which no page shows as a row.
    std::optional<MediaShape> shape() const;

    // {"id"? (only when not empty), "title", "items"}.
    Json toJson() const;
    static MediaSection fromJson(const Json &json);

    bool operator==(const MediaSection &) const = default;

private:
    QString m_id;
    QString m_title;
    QList<MediaItem> m_items;
};

size_t qHash(const MediaSection &value, size_t seed = 0) noexcept;
void to_json(Json &json, const MediaSection &value);

} // namespace vel
