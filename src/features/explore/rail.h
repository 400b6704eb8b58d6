#pragma once
// The rails of the explore landing and the genre categories behind its genre
// chips.

#include "core/models/media_item.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace vel {

// Stored by name ("rail", "ranked", "chips", "list"), in this order.
enum class RailLayout { Rail, Ranked, Chips, List };

QString railLayoutName(RailLayout layout);
// Any other word, and none, is a card rail.
RailLayout railLayoutFromName(const QString &name);

struct RailChipItem {
    QString slug; // the facet value the chip selects
    QString title;
    int count = 0;
    bool operator==(const RailChipItem &) const = default;
};

// A chips rail carries chips; every other layout carries items.
struct Rail {
    QString key;
    QString title;
    RailLayout layout = RailLayout::Rail;
    QList<MediaItem> items;
    QList<RailChipItem> chips;
    bool operator==(const Rail &) const = default;

    // {"key", "title", "layout" (its name), "items" (MediaItem gadgets) or "chips"}.
    QVariantMap toVariant() const;
};

struct GenreCategory {
    QString name;
    QString slug;
    int count = 0;
    bool operator==(const GenreCategory &) const = default;
    // "GenreCategory(<name>, slug: <slug>, count: <count>)"
    QString toString() const;
};

} // namespace vel
