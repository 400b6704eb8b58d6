#pragma once
// A location of any page can also say that the player is open on an item, so a
// copied or restored location reopens it. These put an item into a location,
// take it out again, and read the start time the location asks for.

#include "core/models/media_item.h"
#include "core/utils/clock.h"

#include <QString>

#include <optional>

namespace vel {

inline constexpr auto kPlayerQueryKey = "player";
inline constexpr auto kPlayerKindQueryKey = "kind";
inline constexpr auto kPlayerStartQueryKey = "t";

// "podcast_episode" for a podcast episode, else the stored name of its kind.
QString playerKindName(const MediaItem &item);

// The same path and query without the player keys, plus the keys of `item`;
// no query at all when nothing remains.
QString playerLocation(const QString &location, const std::optional<MediaItem> &item);

// The "t" value as whole seconds: negative becomes 0; empty, absent or not a
// 64-bit integer is none.
std::optional<Micros> parsePlayerStart(const std::optional<QString> &seconds);

} // namespace vel
