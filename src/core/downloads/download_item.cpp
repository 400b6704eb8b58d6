/*
 * Implements the download item as a value: its times, changed copies, JSON forms and the names
 * derived from it. metaDataText packs the descriptive fields into the text kept with the engine's
 * task, and fromMetaData rebuilds the item from it, while status, byte counts and path come from
 * the caller. Missing fields take defaults, but a date, kind or container that cannot be read
 * throws JsonError. The functions at the end turn ids and addresses into file names, folders and
 * hosts.
 */
#include "core/downloads/download_item.h"

#include "core/utils/json.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <stdexcept>

namespace vel {

namespace {

// Rounds down where C++ division rounds toward zero, which matters for times before 1970: -1 /
// 1000 is 0 with remainder -1, and the correction makes it -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// For a positive divisor the result is never negative: floorMod(-1, 1000) is -1 + 1000 = 999, so
// millisecond -1 plus 999 microseconds is -1 microsecond again.
std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

// Indexed with the integer value of the enum, so the order has to follow the declaration of
// DownloadItemStatus; a new status needs its name at the same place.
const QStringList &statusNames() {
    static const QStringList names{QStringLiteral("resolving"), QStringLiteral("queued"),
                                   QStringLiteral("downloading"), QStringLiteral("paused"),
                                   QStringLiteral("done"), QStringLiteral("failed"),
                                   QStringLiteral("integrityFailed"), QStringLiteral("canceled")};
    return names;
}

// These helpers write an absent value as null, so the key is present in the output either way.
Json optText(const std::optional<QString> &value) { return value ? Json(json::toStd(*value)) : Json(nullptr); }
Json optInt(const std::optional<int> &value) { return value ? Json(*value) : Json(nullptr); }
Json optTime(const std::optional<DownloadTime> &value) {
    return value ? Json(json::toStd(value->toIso())) : Json(nullptr);
}

std::optional<DownloadTime> readTime(const Json &object, std::string_view key) {
    const auto text = json::optional<QString>(object, key);
    if (!text) return std::nullopt;
    auto parsed = DownloadTime::parseIso(*text);
    // An absent time is fine, but one that is there and cannot be read fails the whole item
    // instead of being dropped.
    if (!parsed) throw JsonError(JsonError::Kind::BadValue, std::string(key), "unparsable date-time");
    return parsed;
}

// Device names that a Windows file system refuses as a file's base name; a
// folder copied there from this machine must still open.
bool isDeviceName(const QString &name) {
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot counts: "nul.tar.gz" is as much a device name as "nul".
    const QString base = name.section(QLatin1Char('.'), 0, 0);
    return device.match(base).hasMatch();
}

// Cleans one path component: anything but letters, digits, "_", "." and "-"
// becomes "_", and a name the file system treats specially gets a "_" prefix.
QString cleanSegment(const QString &raw) {
    QString out;
    out.reserve(raw.size());
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        // The ranges are ASCII and the test runs per UTF-16 unit, so "é" becomes one underscore
        // and an emoji, which takes two units, becomes two.
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'
                          || u == '.' || u == '-';
        out.append(keep ? c : QLatin1Char('_'));
    }
    // Gives "_" for an empty name, "_.." for ".." and "_aux.mp4" for "aux.mp4", so the result is
    // never empty and never names a parent folder.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..") || isDeviceName(out)) {
        out.prepend(QLatin1Char('_'));
    }
    return out;
}

std::optional<QString> urlExtension(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return std::nullopt;
    // Only the path is searched, so dots in the query do not count: "/a/Track.MP3?v=1.2" gives
    // "mp3".
    const QString path = parsed.path();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder, as in "/v1.2/file", and is no extension.
    if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/'))) return std::nullopt;
    const QString ext = path.mid(dot + 1).toLower();
    // A tail that is empty, longer than six characters or has other signs in it is taken as part
    // of the name.
    static const QRegularExpression shape(QStringLiteral("^[a-z0-9]{1,6}$"));
    if (!shape.match(ext).hasMatch()) return std::nullopt;
    return ext;
}

} // namespace

DownloadTime DownloadTime::utcFromEpochMicros(std::int64_t epochMicros) { return {epochMicros, true}; }

// Keeps the reading of the local clock, not the instant: in a zone two hours ahead of UTC, epoch 0
// is stored as 7,200,000,000 microseconds, 02:00 on the wall, with utc false.
DownloadTime DownloadTime::localFromEpochMicros(std::int64_t epochMicros) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(floorDiv(epochMicros, 1000), QTimeZone::systemTimeZone());
    return {epochMicros + std::int64_t(at.offsetFromUtc()) * 1'000'000, false};
}

// Undoes localFromEpochMicros: the date and time are unpacked as if they were UTC and then read as
// local time. The system zone is asked at each call, so a local value names another instant once
// the zone changes. QDateTime stops at milliseconds, so the remaining microseconds are added back
// by hand.
std::int64_t DownloadTime::toEpochMicros() const {
    if (utc) return wallMicros;
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(floorDiv(wallMicros, 1000), QTimeZone::utc());
    const QDateTime local(wall.date(), wall.time(), QTimeZone::systemTimeZone());
    return local.toMSecsSinceEpoch() * 1000 + floorMod(wallMicros, 1000);
}

QString DownloadTime::toIso() const {
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(floorDiv(wallMicros, 1000), QTimeZone::utc());
    QString out = wall.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const std::int64_t micros = floorMod(wallMicros, 1000);
    // Three fraction digits are written in any case, and three more only when there are
    // microseconds: 1500 gives ".001500", 1000 gives ".001". The padding keeps 5 microseconds from
    // being read as 500.
    if (micros != 0) out += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    // A local time carries no mark and no offset, and parseIso tells the two kinds apart by this
    // letter alone.
    if (utc) out += QLatin1Char('Z');
    return out;
}

// Reads what toIso writes, and also shorter fractions or none. An offset such as "+02:00" does not
// match and gives nothing.
std::optional<DownloadTime> DownloadTime::parseIso(const QString &text) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?(Z)?$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only the number of digits, so month 13 or hour 25 is caught here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // Fraction digits count from the left, hence the zeros on the right: "5" becomes 500000
    // microseconds, and a missing fraction becomes 0.
    const std::int64_t fraction = m.captured(7).leftJustified(6, QLatin1Char('0')).toLongLong();
    // UTC serves here only to turn the clock reading into a number, for local times too; the flag
    // in the result says which kind it is.
    const std::int64_t ms = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    return DownloadTime{ms * 1000 + fraction, !m.captured(8).isEmpty()};
}

QString downloadItemStatusName(DownloadItemStatus status) { return statusNames().value(int(status)); }

// An unset change keeps the old value, so an optional field cannot be emptied by passing nothing;
// the two clear flags exist for that.
DownloadItem DownloadItem::copyWith(const Changes &c) const {
    DownloadItem out = *this;
    if (c.title) out.title = *c.title;
    if (c.subtitle) out.subtitle = *c.subtitle;
    if (c.kind) out.kind = *c.kind;
    if (c.artUrl) out.artUrl = c.artUrl;
    if (c.status) out.status = *c.status;
    if (c.receivedBytes) out.receivedBytes = *c.receivedBytes;
    if (c.totalBytes) out.totalBytes = *c.totalBytes;
    if (c.expectedBytes) out.expectedBytes = *c.expectedBytes;
    if (c.filePath) out.filePath = c.filePath;
    if (c.subtitlePaths) out.subtitlePaths = *c.subtitlePaths;
    if (c.watchedAt) out.watchedAt = c.watchedAt;
    if (c.deviceId) out.deviceId = c.deviceId;
    if (c.error) out.error = c.error;
    if (c.priority) out.priority = *c.priority;
    if (c.retryCount) out.retryCount = *c.retryCount;
    if (c.nextRetryAt) out.nextRetryAt = c.nextRetryAt;
    if (c.requiresWiFi) out.requiresWiFi = *c.requiresWiFi;
    if (c.lastHttpStatus) out.lastHttpStatus = c.lastHttpStatus;
    if (c.sourceHost) out.sourceHost = c.sourceHost;
    if (c.measuredBytes) out.measuredBytes = c.measuredBytes;
    if (c.transport) out.transport = c.transport;
    // The clear flags come last and win over a new value given in the same call.
    if (c.clearNextRetryAt) out.nextRetryAt.reset();
    if (c.clearLastHttpStatus) out.lastHttpStatus.reset();
    return out;
}

// The outer object holds one key, "app", whose value is the inner object dumped to a string, which
// keeps the metadata a map of strings. Status, byte counts, file path, device id, last HTTP
// status, source host and transport are not written; apart from the integrity verdict, they do not
// survive through this text.
QString DownloadItem::metaDataText() const {
    Json inner = Json::object();
    inner["title"] = json::toStd(title);
    inner["subtitle"] = json::toStd(subtitle);
    inner["kind"] = std::string(mediaKindName(kind));
    inner["artSeed"] = artSeed;
    inner["artUrl"] = optText(artUrl);
    inner["seriesId"] = optText(seriesId);
    inner["seasonNumber"] = optInt(seasonNumber);
    inner["episodeNumber"] = optInt(episodeNumber);
    inner["albumId"] = optText(albumId);
    inner["quality"] = json::toStd(quality);
    inner["expectedBytes"] = expectedBytes;
    Json subs = Json::object();
    // The pairs become an object keyed by language, so of two entries for one language the later
    // path stays.
    for (const auto &[language, path] : subtitlePaths) subs[json::toStd(language)] = json::toStd(path);
    inner["subtitlePaths"] = subs;
    inner["checksum"] = optText(checksum);
    inner["watchedAt"] = optTime(watchedAt);
    inner["error"] = optText(error);
    inner["priority"] = priority;
    inner["retryCount"] = retryCount;
    inner["nextRetryAt"] = optTime(nextRetryAt);
    inner["requiresWiFi"] = requiresWiFi;
    // The task record only knows its transfer finished; the verdict on the
    // file it holds is kept beside it, or a restart would offer a short
    // file as downloaded.
    if (status == DownloadItemStatus::integrityFailed) {
        inner["integrityFailed"] = true;
        inner["measuredBytes"] = measuredBytes ? Json(*measuredBytes) : Json(nullptr);
    }
    Json outer = Json::object();
    outer["app"] = json::dump(inner);
    return json::toQString(json::dump(outer));
}

std::map<QString, QString> DownloadItem::toMetaData() const {
    // Parses the finished text again so that both forms of the metadata come from the same code
    // and cannot drift apart.
    const Json outer = json::parse(json::toStd(metaDataText()));
    return {{QStringLiteral("app"), json::toQString(outer.at("app").get<std::string>())}};
}

DownloadItem DownloadItem::fromMetaData(QString id, QString mediaId, const std::map<QString, QString> &metaData,
                                        DownloadItemStatus status, std::int64_t receivedBytes,
                                        std::int64_t totalBytes, std::optional<QString> filePath) {
    // Metadata without "app" is accepted: the object stays empty and the fields below take their
    // defaults, such as priority 5, the same as in EngineDownloadRequest.
    Json inner = Json::object();
    if (const auto app = metaData.find(QStringLiteral("app")); app != metaData.end()) {
        inner = json::parse(json::toStd(app->second));
        if (!inner.is_object()) throw JsonError(JsonError::Kind::WrongType, "app", "task metadata is not an object");
    }
    DownloadItem item;
    item.id = std::move(id);
    item.mediaId = std::move(mediaId);
    item.title = json::optional<QString>(inner, "title").value_or(QString());
    item.subtitle = json::optional<QString>(inner, "subtitle").value_or(QString());
    if (const auto kind = json::optional<std::string>(inner, "kind")) {
        const auto parsed = mediaKindFromName(*kind);
        // A missing kind keeps the item's default, but an unknown one throws, so the item is not
        // filed under the wrong category.
        if (!parsed) throw JsonError(JsonError::Kind::BadValue, "kind", "unknown media kind");
        item.kind = *parsed;
    }
    item.artSeed = json::optional<std::int64_t>(inner, "artSeed").value_or(0);
    item.artUrl = json::optional<QString>(inner, "artUrl");
    item.seriesId = json::optional<QString>(inner, "seriesId");
    item.seasonNumber = json::optional<int>(inner, "seasonNumber");
    item.episodeNumber = json::optional<int>(inner, "episodeNumber");
    item.albumId = json::optional<QString>(inner, "albumId");
    item.quality = json::optional<QString>(inner, "quality").value_or(QString());
    item.expectedBytes = json::optional<std::int64_t>(inner, "expectedBytes").value_or(0);
    if (const auto it = inner.find("subtitlePaths"); it != inner.end() && !it->is_null()) {
        if (!it->is_object()) throw JsonError(JsonError::Kind::WrongType, "subtitlePaths", "not an object");
        for (const auto &[language, path] : it->items()) {
            item.subtitlePaths.append({json::toQString(language), json::as<QString>(path, "subtitlePaths")});
        }
    }
    item.checksum = json::optional<QString>(inner, "checksum");
    item.watchedAt = readTime(inner, "watchedAt");
    item.error = json::optional<QString>(inner, "error");
    item.priority = json::optional<int>(inner, "priority").value_or(5);
    item.retryCount = json::optional<int>(inner, "retryCount").value_or(0);
    item.nextRetryAt = readTime(inner, "nextRetryAt");
    item.requiresWiFi = json::optional<bool>(inner, "requiresWiFi").value_or(false);
    item.status = status;
    // The record of a file that failed its check is failed (finished, from
    // an earlier version).
    if ((status == DownloadItemStatus::done || status == DownloadItemStatus::failed) &&
        json::optional<bool>(inner, "integrityFailed").value_or(false)) {
        // The flag overrides only a finished or failed status. A task that is queued or running
        // again keeps its live status, even if its metadata still has the flag of the earlier
        // file.
        item.status = DownloadItemStatus::integrityFailed;
        item.measuredBytes = json::optional<std::int64_t>(inner, "measuredBytes");
    }
    item.receivedBytes = receivedBytes;
    item.totalBytes = totalBytes;
    item.filePath = std::move(filePath);
    return item;
}

// Adds what the metadata leaves out, such as the id, the status by name, the byte counts and the
// transport. Here measuredBytes is written for any status, not just after a failed check.
QString DownloadItem::toJson() const {
    Json out = Json::object();
    out["id"] = json::toStd(id);
    out["mediaId"] = json::toStd(mediaId);
    out["title"] = json::toStd(title);
    out["subtitle"] = json::toStd(subtitle);
    out["kind"] = std::string(mediaKindName(kind));
    out["artSeed"] = artSeed;
    out["artUrl"] = optText(artUrl);
    out["seriesId"] = optText(seriesId);
    out["seasonNumber"] = optInt(seasonNumber);
    out["episodeNumber"] = optInt(episodeNumber);
    out["albumId"] = optText(albumId);
    out["quality"] = json::toStd(quality);
    out["status"] = json::toStd(downloadItemStatusName(status));
    out["receivedBytes"] = receivedBytes;
    out["totalBytes"] = totalBytes;
    out["expectedBytes"] = expectedBytes;
    out["filePath"] = optText(filePath);
    Json subs = Json::object();
    for (const auto &[language, path] : subtitlePaths) subs[json::toStd(language)] = json::toStd(path);
    out["subtitlePaths"] = subs;
    out["checksum"] = optText(checksum);
    out["watchedAt"] = optTime(watchedAt);
    out["deviceId"] = optText(deviceId);
    out["error"] = optText(error);
    out["priority"] = priority;
    out["retryCount"] = retryCount;
    out["nextRetryAt"] = optTime(nextRetryAt);
    out["requiresWiFi"] = requiresWiFi;
    out["lastHttpStatus"] = optInt(lastHttpStatus);
    out["sourceHost"] = optText(sourceHost);
    out["measuredBytes"] = measuredBytes ? Json(*measuredBytes) : Json(nullptr);
    out["transport"] = optText(transport);
    return json::toQString(json::dump(out));
}

namespace {

// A name over the limit keeps its head and its extension and gets a hash of
// the whole id between them: the same id gives the same name in every run,
// and ids that share a long head still get different names.
QString shortenedName(const QString &name, const QString &id) {
    if (name.size() <= kMaxDownloadFilenameLength) return name;
    static const QRegularExpression extension(QStringLiteral("^\\.[A-Za-z0-9]{1,6}$"));
    // A leading dot alone starts no extension, and a tail that does not look like one is cut with
    // the rest of the name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 && extension.match(name.mid(dot)).hasMatch() ? name.mid(dot) : QString();
    // Hashes the raw id, not the cleaned name, so ids that differ only in replaced characters
    // still get different hashes. Sixteen hex digits are kept.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    // The head gets what the other parts leave: with ".flac" that is the limit minus 5, minus 1
    // for the dash, minus 16 for the hash, so the result is exactly as long as the limit.
    const qsizetype keep = kMaxDownloadFilenameLength - ext.size() - 1 - hash.size();
    return name.left(keep) + QLatin1Char('-') + hash + ext;
}

} // namespace

// Builds the name from the id and takes only the extension from the address: "song:1" with a path
// ending in ".mp3" gives "song_1.mp3". An address without a usable extension leaves the cleaned id
// alone.
QString downloadFilename(const QString &id, const QString &url) {
    const QString cleaned = cleanSegment(id);
    const auto ext = urlExtension(url);
    if (!ext) return shortenedName(cleaned, id);
    // An id that already ends in the extension, in any letter case, does not get it twice.
    if (cleaned.toLower().endsWith(QLatin1Char('.') + *ext)) return shortenedName(cleaned, id);
    return shortenedName(cleaned + QLatin1Char('.') + *ext, id);
}

std::optional<QString> downloadUrlHost(const QString &url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    // A relative address parses but has no host, so it gives nothing. The port is not part of the
    // result.
    if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
    return parsed.host().toLower();
}

DownloadCategory categoryFor(MediaKind kind) {
    switch (kind) {
    case MediaKind::Song:
    case MediaKind::Album: return DownloadCategory::music;
    case MediaKind::Movie: return DownloadCategory::movie;
    case MediaKind::Series: return DownloadCategory::series;
    case MediaKind::Podcast: return DownloadCategory::podcast;
    // Leaves the switch for the throw below, so callers have to keep artists away from here and
    // from sharedStorageSubdirectoryFor, which calls this.
    case MediaKind::Artist: break;
    }
    throw std::invalid_argument("artist content is never downloadable");
}

QString sharedStorageSubdirectoryFor(const DownloadItem &item) {
    // Episodes share the folder of their series; an item without a series id gets one named after
    // its own media id. Cleaning turns a slash into an underscore, so "a/b" stays one level,
    // "a_b".
    const QString owner = cleanSegment(item.seriesId.value_or(item.mediaId));
    switch (categoryFor(item.kind)) {
    case DownloadCategory::music: return QStringLiteral("Music");
    case DownloadCategory::movie: return QStringLiteral("Movies");
    case DownloadCategory::series: return QStringLiteral("Series/") + owner;
    case DownloadCategory::podcast: return QStringLiteral("Podcasts/") + owner;
    }
    return {};
}

std::optional<QString> opfsIdFromFilePath(const QString &path) {
    // The prefix is matched with case and is 5 characters long: "opfs:abc" gives "abc", and a bare
    // "opfs:" gives an empty id, not an absent one.
    if (!path.startsWith(QLatin1String("opfs:"))) return std::nullopt;
    return path.mid(5);
}

} // namespace vel
