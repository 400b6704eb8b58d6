#pragma once
// What can be shown without a network: the items the detail cache holds.

#include "core/models/media_item.h"

#include <QList>

namespace vel {

class AppCache;

// The main item of every cached detail value (a bundle's song, album, series,
// podcast or artist; a film itself), least recently used first, each id once.
// Cached lists of related items add nothing.
QList<MediaItem> cachedOfflineItems(AppCache &cache);
QList<MediaItem> cachedOfflineItems();

} // namespace vel
