#pragma once
// The one record of a download, its persisted task metadata, and the naming
// rules that turn an item into a task file name and a category folder.

#include "core/models/media_kind.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace vel {

// A date-time as the task metadata writes it: wall-clock fields to the
// microsecond, local (written without an offset) or UTC (written with "Z").
// QDateTime keeps only milliseconds, and a watched time read back must equal
// the one written.
struct DownloadTime {
    // Microseconds since 1970-01-01T00:00 of the wall clock the value is in.
    std::int64_t wallMicros = 0;
    bool utc = false;

    // The local wall time of an instant (microseconds since the Unix epoch).
    static DownloadTime localFromEpochMicros(std::int64_t epochMicros);
    static DownloadTime utcFromEpochMicros(std::int64_t epochMicros);
    // The instant this time names; a local time goes through the time zone.
    std::int64_t toEpochMicros() const;

    // "2026-01-01T12:00:00.000" plus three digits more when there are
    // microseconds, plus "Z" for UTC.
    QString toIso() const;
    // Reads exactly that form; nothing for anything else.
    static std::optional<DownloadTime> parseIso(const QString &text);

    bool operator==(const DownloadTime &) const = default;
};

enum class DownloadItemStatus { resolving, queued, downloading, paused, done, failed, integrityFailed, canceled };
enum class DownloadCategory { music, movie, series, podcast };

QString downloadItemStatusName(DownloadItemStatus status);

struct DownloadItem;
using DownloadItemPtr = std::shared_ptr<const DownloadItem>;

struct DownloadItem {
    QString id;
    QString mediaId;
    QString title;
    QString subtitle;
    MediaKind kind = MediaKind::Song;
    std::int64_t artSeed = 0;
    std::optional<QString> artUrl;
    std::optional<QString> seriesId;
    std::optional<int> seasonNumber;
    std::optional<int> episodeNumber;
    std::optional<QString> albumId;
    QString quality;
    DownloadItemStatus status = DownloadItemStatus::queued;
    std::int64_t receivedBytes = 0;
    std::int64_t totalBytes = 0;
    std::int64_t expectedBytes = 0;
    std::optional<QString> filePath;
    // Language to subtitle path, in the order they were first recorded.
    QList<std::pair<QString, QString>> subtitlePaths;
    std::optional<QString> checksum;
    std::optional<DownloadTime> watchedAt;
    std::optional<QString> deviceId;
    std::optional<QString> error;
    int priority = 5;
    int retryCount = 0;
    std::optional<DownloadTime> nextRetryAt;
    bool requiresWiFi = false;
    std::optional<int> lastHttpStatus;
    std::optional<QString> sourceHost;
    std::optional<std::int64_t> measuredBytes;
    std::optional<QString> transport;

    // What copyWith may change; a field left empty keeps its value.
    struct Changes {
        std::optional<QString> title;
        std::optional<QString> subtitle;
        std::optional<MediaKind> kind;
        std::optional<QString> artUrl;
        std::optional<DownloadItemStatus> status;
        std::optional<std::int64_t> receivedBytes;
        std::optional<std::int64_t> totalBytes;
        std::optional<std::int64_t> expectedBytes;
        std::optional<QString> filePath;
        std::optional<QList<std::pair<QString, QString>>> subtitlePaths;
        std::optional<DownloadTime> watchedAt;
        std::optional<QString> deviceId;
        std::optional<QString> error;
        std::optional<int> priority;
        std::optional<int> retryCount;
        std::optional<DownloadTime> nextRetryAt;
        std::optional<bool> requiresWiFi;
        std::optional<int> lastHttpStatus;
        std::optional<QString> sourceHost;
        std::optional<std::int64_t> measuredBytes;
        std::optional<QString> transport;
        // Win over a value passed for the same field.
        bool clearNextRetryAt = false;
        bool clearLastHttpStatus = false;
    };
    DownloadItem copyWith(const Changes &changes) const;

    // {"app": <JSON text of the persisted fields>}.
    std::map<QString, QString> toMetaData() const;
    // Rebuilds an item from a task record; throws JsonError when the metadata
    // is not what toMetaData writes.
    static DownloadItem fromMetaData(QString id, QString mediaId, const std::map<QString, QString> &metaData,
                                     DownloadItemStatus status, std::int64_t receivedBytes, std::int64_t totalBytes,
                                     std::optional<QString> filePath);
    // The metadata as the single JSON text handed to the engine.
    QString metaDataText() const;
    // Every field under its own name, absent values as null.
    QString toJson() const;

    bool operator==(const DownloadItem &) const = default;
};

// The longest task file name; longer ones are shortened with a hash of the id,
// leaving room for the tags that keep names apart and the partial suffix.
inline constexpr qsizetype kMaxDownloadFilenameLength = 160;
// The task file name of an item id downloaded from `url`.
QString downloadFilename(const QString &id, const QString &url);
// The lower-case host of a URL; nothing for no URL or an empty host.
std::optional<QString> downloadUrlHost(const QString &url);
// Throws std::invalid_argument for an artist.
DownloadCategory categoryFor(MediaKind kind);
// The item's folder under the user's downloads folder, e.g. "Series/s1".
QString sharedStorageSubdirectoryFor(const DownloadItem &item);
std::optional<QString> opfsIdFromFilePath(const QString &path);

} // namespace vel
