#pragma once
// What a catalog item is, and the artwork frame that follows from it.

#include <QObject>

#include <optional>
#include <string_view>

namespace vel {

// A namespace of its own: Q_NAMESPACE defines one meta-object per namespace, and
// `vel` itself is shared by every area of the client.
namespace catalog {
Q_NAMESPACE

// Stored by value name ("song", "album", ...); the order is part of the record.
enum class MediaKind { Song, Album, Movie, Series, Podcast, Artist };
Q_ENUM_NS(MediaKind)

// Never stored: always derived from the kind.
enum class MediaShape { Square, Poster, Circle };
Q_ENUM_NS(MediaShape)

} // namespace catalog

using catalog::MediaKind;
using catalog::MediaShape;

// The stored name of a kind: "song", "album", "movie", "series", "podcast", "artist".
std::string_view mediaKindName(MediaKind kind);
// The kind a stored name stands for; nothing for a name that matches no kind
// (names are case-sensitive).
std::optional<MediaKind> mediaKindFromName(std::string_view name);

MediaShape shape(MediaKind kind);

} // namespace vel
