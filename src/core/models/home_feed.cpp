/*
 * Holds the JSON form and the hashes of the home page content, and works out which slides the hero
 * slider shows. A feed reads and writes its lists through the record helpers, which call fromJson
 * and toJson of each element, so the whole tree is handled by nested calls. Nothing here catches
 * an error, so one bad record anywhere makes the read of the entire feed fail. The slides made
 * from featured and trending items are computed on request and are not part of the JSON.
 */
#include "core/models/home_feed.h"

#include "core/models/json_fields.h"
#include "core/models/model_support.h"

namespace vel {

SliderItem::SliderItem(QString eyebrow, QString title, QString subtitle, std::int64_t artSeed,
                       std::optional<QString> itemId, std::optional<MediaItem> item)
    : m_eyebrow(std::move(eyebrow)), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
      m_artSeed(artSeed), m_itemId(std::move(itemId)), m_item(std::move(item)) {}

Json SliderItem::toJson() const {
    Json out = Json::object();
    out["eyebrow"] = fields::text(m_eyebrow);
    out["title"] = fields::text(m_title);
    out["subtitle"] = fields::text(m_subtitle);
    out["artSeed"] = m_artSeed;
    // The id and the item are written independently, so a slide may carry either one, both or
    // neither.
    if (m_itemId) out["itemId"] = fields::text(*m_itemId);
    if (m_item) out["item"] = m_item->toJson();
    return out;
}

SliderItem SliderItem::fromJson(const Json &in) {
    auto eyebrow = json::required<QString>(in, "eyebrow");
    auto title = json::required<QString>(in, "title");
    auto subtitle = json::required<QString>(in, "subtitle");
    const auto artSeed = json::required<std::int64_t>(in, "artSeed");
    auto itemId = json::optional<QString>(in, "itemId");
    std::optional<MediaItem> item;
    // A null pointer means there is no item to read, and the slide then stays without one. An item
    // that is there but malformed fails the slide.
    if (const Json *object = json::optionalObject(in, "item")) item = MediaItem::fromJson(*object);
    return SliderItem(std::move(eyebrow), std::move(title), std::move(subtitle), artSeed, std::move(itemId),
                      std::move(item));
}

QVariant SliderItem::qmlItemId() const {
    return model::variantOf(m_itemId);
}

QVariant SliderItem::qmlItem() const {
    return model::variantOf(m_item);
}

HistoryEntry::HistoryEntry(MediaItem item, double progress) : m_item(std::move(item)), m_progress(progress) {}

Json HistoryEntry::toJson() const {
    Json out = Json::object();
    out["item"] = m_item.toJson();
    // The member is a double, so a finished entry is written as 1.0 and not as 1.
    out["progress"] = m_progress;
    return out;
}

HistoryEntry HistoryEntry::fromJson(const Json &in) {
    auto item = MediaItem::fromJson(json::requiredObject(in, "item"));
    return HistoryEntry(std::move(item), json::required<double>(in, "progress"));
}

HomeFeed::HomeFeed(QList<SliderItem> sliders, QList<MediaSection> sections, QList<HistoryEntry> history,
                   QList<MediaItem> featured, QList<MediaItem> trending)
    : m_sliders(std::move(sliders)), m_sections(std::move(sections)), m_history(std::move(history)),
      m_featured(std::move(featured)), m_trending(std::move(trending)) {}

// Returns a new list on each call and leaves the feed unchanged. The stored sliders win as a
// whole: a single one is enough to keep every featured and trending item out of the result.
QList<SliderItem> HomeFeed::effectiveSlides() const {
    if (!m_sliders.isEmpty()) return m_sliders;
    QList<SliderItem> slides;
    // One slide comes from each item, so the final size is known: 2 featured and 3 trending items
    // give 5 slides.
    slides.reserve(m_featured.size() + m_trending.size());
    // Copies the texts and art seed out of the item and also attaches its id and the item itself.
    // Duplicates are not removed, so an item in both lists gets two slides that differ in their
    // eyebrow.
    const auto add = [&slides](const QList<MediaItem> &items, const QString &eyebrow) {
        for (const MediaItem &item : items)
            slides.push_back(SliderItem(eyebrow, item.title(), item.subtitle(), item.artSeed(), item.id(), item));
    };
    // The order of these two calls is the order on screen, with featured items ahead of trending
    // ones.
    add(m_featured, QStringLiteral("FEATURED"));
    add(m_trending, QStringLiteral("TRENDING"));
    return slides;
}

Json HomeFeed::toJson() const {
    Json out = Json::object();
    out["sliders"] = fields::records(m_sliders);
    out["sections"] = fields::records(m_sections);
    out["history"] = fields::records(m_history);
    out["featured"] = fields::records(m_featured);
    out["trending"] = fields::records(m_trending);
    return out;
}

HomeFeed HomeFeed::fromJson(const Json &in) {
    // An empty array is accepted and gives an empty list, but the key itself has to be there.
    auto sliders = fields::requiredRecords<SliderItem>(in, "sliders");
    auto sections = fields::requiredRecords<MediaSection>(in, "sections");
    auto history = fields::requiredRecords<HistoryEntry>(in, "history");
    auto featured = fields::requiredRecords<MediaItem>(in, "featured");
    auto trending = fields::requiredRecords<MediaItem>(in, "trending");
    return HomeFeed(std::move(sliders), std::move(sections), std::move(history), std::move(featured),
                    std::move(trending));
}

size_t qHash(const SliderItem &value, size_t seed) noexcept {
    return model::hashAll(seed, value.eyebrow(), value.title(), value.subtitle(), value.artSeed(), value.itemId(),
                          value.item());
}

size_t qHash(const HistoryEntry &value, size_t seed) noexcept {
    return model::hashAll(seed, value.item(), value.progress());
}

// Combines the same five lists that operator== compares. The cost grows with the size of the feed,
// since the hash of each list depends on its elements.
size_t qHash(const HomeFeed &value, size_t seed) noexcept {
    return model::hashAll(seed, value.sliders(), value.sections(), value.history(), value.featured(),
                          value.trending());
}

void to_json(Json &json, const SliderItem &value) {
    json = value.toJson();
}

void to_json(Json &json, const HistoryEntry &value) {
    json = value.toJson();
}

// Lets the JSON library convert a feed by assignment; it finds this overload through the namespace
// of the argument.
void to_json(Json &json, const HomeFeed &value) {
    json = value.toJson();
}

} // namespace vel
