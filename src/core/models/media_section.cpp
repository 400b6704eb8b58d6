/*
 * Holds a titled row of items and carries it to and from JSON. Writing leaves out an empty id, and
 * reading turns an absent one back into an empty string, so a section without an id keeps that
 * state through a round trip.
 */
#include "core/models/media_section.h"

#include "core/models/json_fields.h"
#include "core/models/model_support.h"

namespace vel {

MediaSection::MediaSection(QString title, QList<MediaItem> items)
    : MediaSection(QString(), std::move(title), std::move(items)) {}

MediaSection::MediaSection(QString id, QString title, QList<MediaItem> items)
    : m_id(std::move(id)), m_title(std::move(title)), m_items(std::move(items)) {}

std::optional<MediaShape> MediaSection::shape() const {
    if (m_items.isEmpty()) return std::nullopt;
    // The first item alone decides: a row that starts with a movie is Poster even when songs
    // follow it.
    return m_items.first().shape();
}

Json MediaSection::toJson() const {
    Json out = Json::object();
    if (!m_id.isEmpty()) out["id"] = fields::text(m_id);
    out["title"] = fields::text(m_title);
    out["items"] = fields::records(m_items);
    return out;
}

MediaSection MediaSection::fromJson(const Json &in) {
    auto id = json::optional<QString>(in, "id").value_or(QString());
    auto title = json::required<QString>(in, "title");
    // C++ leaves the evaluation order of arguments open, so the id and title are read into locals
    // first; a bad title is then met before any item is parsed.
    return MediaSection(std::move(id), std::move(title), fields::requiredRecords<MediaItem>(in, "items"));
}

size_t qHash(const MediaSection &value, size_t seed) noexcept {
    return model::hashAll(seed, value.id(), value.title(), value.items());
}

void to_json(Json &json, const MediaSection &value) {
    json = value.toJson();
}

} // namespace vel
