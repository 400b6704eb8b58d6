#pragma once
// The persisted form of the play queue, so a restart finds the list, its
// settings and the position where the user left off. Items are stored without
// their sources: those are signed, expiring stream addresses that would be
// useless (and a leak) on the next start.

#include "core/models/media_item.h"
#include "core/playback/queue/queue_enums.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace vel {

// A stored snapshot that cannot be read: a required key is missing or has
// the wrong type, or an item in it does not decode.
class QueueSnapshotFormatError : public std::runtime_error {
public:
    QueueSnapshotFormatError();
};

struct QueueSnapshot {
    QString currentId;
    QStringList upcomingIds; // next first
    QStringList historyIds;  // oldest first
    RepeatMode repeatMode = RepeatMode::off;
    bool shuffleEnabled = false;
    bool autoQueueEnabled = true;
    EpochMicros savedAt{};
    std::int64_t positionMs = 0;
    PlaybackIntent intent = PlaybackIntent::stopped;
    std::optional<MediaItem> currentItem;
    std::optional<QList<MediaItem>> upcomingItems;
    std::optional<QList<MediaItem>> historyItems;

    // Keys in field order; the three item keys only when present, each item
    // without "source". "savedAt" is local time without a zone designator,
    // with microseconds only when they are not zero.
    Json toJson() const;
    // Throws QueueSnapshotFormatError ("malformed queue snapshot"). An unknown
    // "repeatMode" reads as off; "positionMs" that is not an integer as 0; a
    // missing or unknown "intent" as stopped; "source" of a stored item is
    // dropped before the item is read.
    static QueueSnapshot fromJson(const Json &json);

    // The stored upcoming items, or else the catalog's items for the upcoming
    // ids in order, skipping ids the catalog does not know.
    QList<MediaItem> resolveUpcoming(const QHash<QString, MediaItem> &catalog) const;
    // The same for the history.
    QList<MediaItem> resolveHistory(const QHash<QString, MediaItem> &catalog) const;

    bool operator==(const QueueSnapshot &) const = default;
};

// "2024-05-01T21:07:03.123" or "2024-05-01T21:07:03.123456", in local time.
QString formatSnapshotTime(EpochMicros time);
// An ISO 8601 date-time (local without a zone designator, else in its zone),
// keeping microseconds; nothing for anything else.
std::optional<EpochMicros> parseSnapshotTime(const QString &text);

} // namespace vel
