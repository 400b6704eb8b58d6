/*
 * Converts the queue snapshot to JSON and back, with its time as local text down to the
 * microsecond. Reading is strict about the structure and lenient about a few values, and problems
 * in the document surface as one exception type. Items may be stored whole or only as ids, and the
 * resolve methods turn either form into a list, using a catalog when only ids are there.
 */
#include "core/playback/queue/queue_snapshot.h"

#include <QRegularExpression>

namespace vel {

QueueSnapshotFormatError::QueueSnapshotFormatError() : std::runtime_error("malformed queue snapshot") {}

QString formatSnapshotTime(EpochMicros time) {
    const auto us = time.time_since_epoch().count();
    // Floor division, so an instant before 1970 keeps a positive remainder.
    auto ms = us / 1000;
    auto rest = us % 1000;
    // For one microsecond before 1970 the division gives 0 and remainder -1; this turns them into
    // -1 ms and 999, which add up to the same instant.
    if (rest < 0) {
        rest += 1000;
        --ms;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    // Padded to three digits because it continues the millisecond fraction: .123 with a remainder
    // of 45 becomes .123045.
    if (rest != 0) text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<EpochMicros> parseSnapshotTime(const QString &text) {
    const auto parsed = json::parseDateTime(json::toStd(text));
    if (!parsed) return std::nullopt;
    // The shared parser keeps milliseconds; the fraction's 4th to 6th digits
    // are the microseconds the snapshot may carry.
    Micros::rep extra = 0;
    // Anchored on the time of day, so a dot or comma elsewhere in the text is not taken for the
    // fraction. Without a fraction nothing is found and the extra stays 0.
    const auto fraction = text.indexOf(QRegularExpression(QStringLiteral("[T t]\\d\\d:\\d\\d:\\d\\d[.,]")));
    if (fraction >= 0) {
        // The match is ten characters long: the separator, eight for hh:mm:ss and the decimal
        // mark. This lands on the first fraction digit.
        qsizetype i = fraction + 10;
        int scale = 100;
        // QChar::isDigit also accepts decimal digits of other scripts, for which subtracting '0'
        // would give nonsense, hence the ASCII bound.
        for (int n = 0; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i, ++n) {
            // The first three digits are already in the parsed milliseconds. For .123456 the rest
            // adds 400 + 50 + 6; for .1234 it adds 400, as the scale goes by place and not by the
            // number of digits. Digits past the sixth are dropped.
            if (n >= 3 && n < 6) {
                extra += (text.at(i).unicode() - '0') * scale;
                scale /= 10;
            }
        }
    }
    return epochMicrosOf(*parsed) + Micros(extra);
}

namespace {

Json itemsJson(const QList<MediaItem> &items) {
    Json out = Json::array();
    for (const auto &item : items) out.push_back(item.toJsonWithoutSource());
    return out;
}

Json idsJson(const QStringList &ids) {
    Json out = Json::array();
    for (const auto &id : ids) out.push_back(json::toStd(id));
    return out;
}

// Works on a copy because the document is const. One element that is not an object fails the whole
// snapshot rather than being skipped.
MediaItem itemWithoutSource(const Json &value) {
    if (!value.is_object()) throw QueueSnapshotFormatError();
    Json copy = value;
    copy.erase("source");
    return MediaItem::fromJson(copy);
}

// No array gives nothing, not an empty list, and resolve() depends on the difference: nothing
// makes it fall back to the ids, while a stored empty list is final.
std::optional<QList<MediaItem>> optionalItems(const Json &object, std::string_view key) {
    const Json *array = json::optionalArray(object, key);
    if (!array) return std::nullopt;
    QList<MediaItem> items;
    items.reserve(static_cast<qsizetype>(array->size()));
    for (const auto &e : *array) items.append(itemWithoutSource(e));
    return items;
}

QList<MediaItem> resolve(const std::optional<QList<MediaItem>> &stored, const QStringList &ids,
                         const QHash<QString, MediaItem> &catalog) {
    if (stored) return *stored;
    QList<MediaItem> out;
    for (const auto &id : ids) {
        const auto it = catalog.constFind(id);
        // An unknown id is left out, so the result can be shorter than the id list.
        if (it != catalog.cend()) out.append(*it);
    }
    return out;
}

} // namespace

Json QueueSnapshot::toJson() const {
    Json out = Json::object();
    out["currentId"] = json::toStd(currentId);
    // The ids are written even when the items follow, so they can still be looked up in a catalog
    // if the item lists are absent.
    out["upcomingIds"] = idsJson(upcomingIds);
    out["historyIds"] = idsJson(historyIds);
    out["repeatMode"] = json::toStd(repeatModeName(repeatMode));
    out["shuffleEnabled"] = shuffleEnabled;
    out["autoQueueEnabled"] = autoQueueEnabled;
    out["savedAt"] = json::toStd(formatSnapshotTime(savedAt));
    out["positionMs"] = positionMs;
    out["intent"] = json::toStd(playbackIntentName(intent));
    if (currentItem) out["currentItem"] = currentItem->toJsonWithoutSource();
    if (upcomingItems) out["upcomingItems"] = itemsJson(*upcomingItems);
    if (historyItems) out["historyItems"] = itemsJson(*historyItems);
    return out;
}

QueueSnapshot QueueSnapshot::fromJson(const Json &in) {
    try {
        if (!in.is_object()) throw QueueSnapshotFormatError();
        QueueSnapshot s;
        s.currentId = json::required<QString>(in, "currentId");
        s.upcomingIds = json::required<QStringList>(in, "upcomingIds");
        s.historyIds = json::required<QStringList>(in, "historyIds");
        // Only an unknown name is forgiven here; the key itself has to be present.
        s.repeatMode = repeatModeFromName(json::required<QString>(in, "repeatMode")).value_or(RepeatMode::off);
        s.shuffleEnabled = json::required<bool>(in, "shuffleEnabled");
        s.autoQueueEnabled = json::required<bool>(in, "autoQueueEnabled");
        const auto savedAt = parseSnapshotTime(json::required<QString>(in, "savedAt"));
        if (!savedAt) throw QueueSnapshotFormatError();
        s.savedAt = *savedAt;
        s.positionMs = json::lenient<std::int64_t>(in, "positionMs").value_or(0);
        if (const auto intent = json::optional<QString>(in, "intent"))
            s.intent = playbackIntentFromName(*intent).value_or(PlaybackIntent::stopped);
        if (const Json *current = json::optionalObject(in, "currentItem")) s.currentItem = itemWithoutSource(*current);
        s.upcomingItems = optionalItems(in, "upcomingItems");
        s.historyItems = optionalItems(in, "historyItems");
        return s;
    } catch (const JsonError &) {
        // Gives callers a single type to catch, which QueueStore::load relies on. Format errors
        // thrown inside the block pass through unchanged.
        throw QueueSnapshotFormatError();
    }
}

QList<MediaItem> QueueSnapshot::resolveUpcoming(const QHash<QString, MediaItem> &catalog) const {
    return resolve(upcomingItems, upcomingIds, catalog);
}

QList<MediaItem> QueueSnapshot::resolveHistory(const QHash<QString, MediaItem> &catalog) const {
    return resolve(historyItems, historyIds, catalog);
}

} // namespace vel
