#pragma once
// What can be shown without a network: the items the detail cache holds.

#include "core/models/media_item.h"

#include <QList>
#include <QString>

namespace vel {

class AppCache;

// The main item of every detail value cached for `scope` (the viewing scope
// in use: what another account or profile opened is theirs; an entry kept
// without a scope is anyone's), a bundle's
// song, album, series, podcast or artist, a film itself; least recently used
// first, each id once. Cached lists of related items add nothing.
QList<MediaItem> cachedOfflineItems(AppCache &cache, const QString &scope);
// The same over every scope's entries: what the device holds, whoever opened
// it. For what belongs to the device alike, such as its downloads.
QList<MediaItem> cachedOfflineItems(AppCache &cache);

} // namespace vel
