#pragma once
// The content of the home page: hero slides, titled sections, continue-watching
// entries and the featured and trending items.

#include "core/models/media_item.h"
#include "core/models/media_section.h"

#include <QList>

namespace vel {

// One slide of the hero slider.
class SliderItem {
    Q_GADGET
    Q_PROPERTY(QString eyebrow READ eyebrow)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString subtitle READ subtitle)
    Q_PROPERTY(qint64 artSeed READ artSeed)
    Q_PROPERTY(QVariant itemId READ qmlItemId)
    Q_PROPERTY(QVariant item READ qmlItem)

public:
    SliderItem() = default;
    SliderItem(QString eyebrow, QString title, QString subtitle, std::int64_t artSeed,
               std::optional<QString> itemId = std::nullopt, std::optional<MediaItem> item = std::nullopt);

    const QString &eyebrow() const { return m_eyebrow; }
    const QString &title() const { return m_title; }
    const QString &subtitle() const { return m_subtitle; }
    std::int64_t artSeed() const { return m_artSeed; }
    const std::optional<QString> &itemId() const { return m_itemId; }
    const std::optional<MediaItem> &item() const { return m_item; }

    Json toJson() const;
    static SliderItem fromJson(const Json &json);

    bool operator==(const SliderItem &) const = default;

private:
    QVariant qmlItemId() const;
    QVariant qmlItem() const;

    QString m_eyebrow;
    QString m_title;
    QString m_subtitle;
    std::int64_t m_artSeed = 0;
    std::optional<QString> m_itemId;
    std::optional<MediaItem> m_item;
};

// One continue-watching entry.
class HistoryEntry {
    Q_GADGET
    Q_PROPERTY(vel::MediaItem item READ item)
    Q_PROPERTY(double progress READ progress)

public:
    HistoryEntry() = default;
    HistoryEntry(MediaItem item, double progress);

    const MediaItem &item() const { return m_item; }
    // The watched fraction, 0 to 1.
    double progress() const { return m_progress; }

    // "progress" is always written as a real, also when it is whole.
    Json toJson() const;
    static HistoryEntry fromJson(const Json &json);

    bool operator==(const HistoryEntry &) const = default;

private:
    MediaItem m_item;
    double m_progress = 0;
};

class HomeFeed {
public:
    HomeFeed() = default;
    HomeFeed(QList<SliderItem> sliders, QList<MediaSection> sections, QList<HistoryEntry> history,
             QList<MediaItem> featured, QList<MediaItem> trending);

    const QList<SliderItem> &sliders() const { return m_sliders; }
    const QList<MediaSection> &sections() const { return m_sections; }
    const QList<HistoryEntry> &history() const { return m_history; }
    const QList<MediaItem> &featured() const { return m_featured; }
    const QList<MediaItem> &trending() const { return m_trending; }

    // What the hero slider shows: the sliders when there are any; otherwise a
    // "FEATURED" slide per featured item followed by a "TRENDING" slide per
    // trending item, each carrying its item.
    QList<SliderItem> effectiveSlides() const;

    // All five keys, always; every one is required when reading.
    Json toJson() const;
    static HomeFeed fromJson(const Json &json);

    bool operator==(const HomeFeed &) const = default;

private:
    QList<SliderItem> m_sliders;
    QList<MediaSection> m_sections;
    QList<HistoryEntry> m_history;
    QList<MediaItem> m_featured;
    QList<MediaItem> m_trending;
};

size_t qHash(const SliderItem &value, size_t seed = 0) noexcept;
size_t qHash(const HistoryEntry &value, size_t seed = 0) noexcept;
size_t qHash(const HomeFeed &value, size_t seed = 0) noexcept;
void to_json(Json &json, const SliderItem &value);
void to_json(Json &json, const HistoryEntry &value);
void to_json(Json &json, const HomeFeed &value);

} // namespace vel
