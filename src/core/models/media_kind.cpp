/*
 * Ties each kind to its stored name and its artwork frame. Both name lookups use one table indexed
 * by the enum's numeric value, so they stay inverse to each other.
 */
#include "core/models/media_kind.h"

#include <array>

namespace vel {

namespace {
// Entries must stand in the enum's declaration order: MediaKind::Movie has the value 2 and so
// reads "movie". A new kind needs its name at the matching position and a larger array size.
constexpr std::array<std::string_view, 6> kKindNames{"song", "album", "movie", "series", "podcast", "artist"};
} // namespace

std::string_view mediaKindName(MediaKind kind) {
    return kKindNames[static_cast<size_t>(kind)];
}

std::optional<MediaKind> mediaKindFromName(std::string_view name) {
    for (size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name) return static_cast<MediaKind>(i);
    return std::nullopt;
}

MediaShape shape(MediaKind kind) {
    switch (kind) {
    case MediaKind::Song:
    case MediaKind::Album:
    case MediaKind::Podcast: return MediaShape::Square;
    case MediaKind::Movie:
    case MediaKind::Series: return MediaShape::Poster;
    case MediaKind::Artist: return MediaShape::Circle;
    }
    // Reached only by a value outside the declared kinds, since each of them returns from the
    // switch.
    return MediaShape::Square;
}

} // namespace vel
