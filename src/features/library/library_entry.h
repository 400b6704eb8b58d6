#pragma once
// One row of a library section: a liked song or album, a continue-watching
// entry, a My List title or a playlist.

#include "core/history/watch_history.h"
#include "core/models/media_item.h"
#include "core/utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vel {

struct LibraryEntry {
    QString id;
    QString title;
    QString subtitle;
    std::int64_t artSeed = 0;
    MediaKind kind = MediaKind::Song;
    // What the row opens: the series of an episode, else the row's own id.
    QString targetId;
    std::optional<double> progress;
    std::optional<QString> artworkUrl;
    std::optional<int> itemCount;

    bool operator==(const LibraryEntry &) const = default;

    // A like row of the service: "ref_id", else "id"; a row of type "album"
    // is an album, anything else a song.
    static LibraryEntry fromLikeJson(const Json &row);
    static LibraryEntry fromHistory(const WatchHistoryEntry &entry);
};

// The text of a string member; empty when it is absent or not a string.
QString libraryText(const Json &object, std::string_view key);
// A non-empty string member, else none.
std::optional<QString> libraryNonEmptyText(const Json &object, std::string_view key);

} // namespace vel
