/*
 * Turns landing rails into variant maps and converts rail layouts to and from their stored names.
 */
#include "features/explore/rail.h"

#include <QVariantList>

namespace vel {

QString railLayoutName(RailLayout layout) {
    switch (layout) {
    case RailLayout::Rail: return QStringLiteral("rail");
    case RailLayout::Ranked: return QStringLiteral("ranked");
    case RailLayout::Chips: return QStringLiteral("chips");
    case RailLayout::List: return QStringLiteral("list");
    }
    // Reached only by a value outside the enum, such as one cast from an integer; it takes the
    // same default as railLayoutFromName.
    return QStringLiteral("rail");
}

RailLayout railLayoutFromName(const QString &name) {
    if (name == QLatin1String("ranked")) return RailLayout::Ranked;
    if (name == QLatin1String("chips")) return RailLayout::Chips;
    if (name == QLatin1String("list")) return RailLayout::List;
    return RailLayout::Rail;
}

QVariantMap Rail::toVariant() const {
    QVariantMap out{{QStringLiteral("key"), key},
                    {QStringLiteral("title"), title},
                    {QStringLiteral("layout"), railLayoutName(layout)}};
    QVariantList list;
    if (layout == RailLayout::Chips) {
        for (const RailChipItem &chip : chips)
            list.push_back(QVariantMap{{QStringLiteral("slug"), chip.slug},
                                       {QStringLiteral("title"), chip.title},
                                       {QStringLiteral("count"), chip.count}});
        // The map holds either "chips" or "items", present even when the list is empty, so a
        // reader picks the key by "layout".
        out.insert(QStringLiteral("chips"), list);
    } else {
        // The item stays a MediaItem inside the variant instead of being flattened into a map.
        for (const MediaItem &item : items) list.push_back(QVariant::fromValue(item));
        out.insert(QStringLiteral("items"), list);
    }
    return out;
}

QString GenreCategory::toString() const {
    return QStringLiteral("GenreCategory(%1, slug: %2, count: %3)").arg(name, slug).arg(count);
}

} // namespace vel
