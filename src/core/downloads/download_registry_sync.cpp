/*
 * Mirrors local downloads into a server-side registry and reads that registry back as download
 * items. Finished and deleted downloads are sent through the registry API; when a call throws, the
 * operation is written to a bounded outbox under a growing sequence number. Reading goes the other
 * way: JSON rows become items, and crossDeviceView merges them behind the local ones. The
 * coroutines of DownloadRegistrySync take a life watch before their first suspension and consult
 * it before going on with shared state such as the outbox and the next sequence number.
 */
#include "core/downloads/download_registry_sync.h"

#include "core/network/api_client.h"
#include "core/storage/app_kv_store.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"
#include "core/utils/text_hash.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vel {

namespace {

// Accepts numbers as well as strings, so an id sent as 42 or as "42" gives the same text. A
// missing key, null, boolean, array or object gives an empty string, which callers treat as
// absent.
QString registryText(const Json &row, const char *key) {
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<std::int64_t>());
    if (it->is_number_unsigned()) return QString::number(it->get<std::uint64_t>());
    if (it->is_number_float()) return QString::fromStdString(it->dump());
    return {};
}

std::int64_t registryBytes(const Json &row) {
    const auto it = row.find("bytes");
    if (it == row.end() || !it->is_number()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                               : std::int64_t(value);
    }
    // A real that no integer holds (huge, not finite) reads as unknown rather
    // than as an undefined conversion.
    const double value = it->get<double>();
    // The bound sits just below the largest 64-bit integer, about 9.22e18, because a double near
    // that limit may round past it. Smaller reals are cut toward zero: 12.9 becomes 12.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
    return std::int64_t(value);
}

// Anything not listed, including a missing status, counts as done.
DownloadItemStatus registryStatus(const QString &text) {
    if (text == QLatin1String("queued")) return DownloadItemStatus::queued;
    if (text == QLatin1String("downloading")) return DownloadItemStatus::downloading;
    if (text == QLatin1String("paused")) return DownloadItemStatus::paused;
    if (text == QLatin1String("failed")) return DownloadItemStatus::failed;
    return DownloadItemStatus::done;
}

// The device is left out on purpose of the key: the same media in the same quality on two devices
// has one key, while another quality of it has its own.
QString registryCoverKey(const DownloadItem &item) { return item.mediaId + QStringLiteral("::") + item.quality; }

// A record's sequence number, or `fallback` when it has none.
int outboxSeq(const Json &record, int fallback) {
    if (!record.is_object()) return fallback;
    const auto it = record.find("seq");
    if (it == record.end() || !it->is_number_integer()) return fallback;
    const auto value = it->get<std::int64_t>();
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return fallback;
    return int(value);
}

const QString kRegistryPrefix = QStringLiteral("DownloadRegistrySync: ");

} // namespace

// The wire knows fewer states than the app, so the mapping loses detail: an item pushed as
// integrityFailed or canceled reads back as failed, and a resolving one as queued.
QString downloadRegistryWireStatus(DownloadItemStatus status) {
    switch (status) {
    case DownloadItemStatus::resolving:
    case DownloadItemStatus::queued: return QStringLiteral("queued");
    case DownloadItemStatus::downloading: return QStringLiteral("downloading");
    case DownloadItemStatus::paused: return QStringLiteral("paused");
    case DownloadItemStatus::done: return QStringLiteral("done");
    case DownloadItemStatus::failed:
    case DownloadItemStatus::integrityFailed:
    case DownloadItemStatus::canceled: return QStringLiteral("failed");
    }
    return QStringLiteral("failed");
}

DownloadItem downloadItemFromRegistryJson(const Json &row, bool preferRowId) {
    const QString rowId = registryText(row, "id");
    QString mediaId = registryText(row, "media_id");
    // Must come before the id is chosen below, since that choice falls back to the media id.
    if (mediaId.isEmpty()) mediaId = rowId;
    DownloadItem item;
    // For a row with id 7 and media_id "m1", the item id is "7" when preferRowId is set and "m1"
    // otherwise.
    item.id = preferRowId && !rowId.isEmpty() ? rowId : mediaId;
    item.mediaId = mediaId;
    item.kind = MediaKind::Song;
    item.artSeed = stableTextHash(mediaId);
    item.quality = registryText(row, "quality");
    if (const auto it = row.find("device_id"); it != row.end() && it->is_string()) {
        item.deviceId = QString::fromStdString(it->get<std::string>());
    }
    const std::int64_t bytes = registryBytes(row);
    // The registry holds one size, used for both counters, so received equals total whatever the
    // status; progress cannot be read from such an item.
    item.receivedBytes = bytes;
    item.totalBytes = bytes;
    item.status = registryStatus(json::lenient<QString>(row, "status").value_or(QString()));
    return item;
}

QList<DownloadItem> downloadItemsFromRegistryAnswer(const Json &answer, bool preferRowId) {
    const Json *list = nullptr;
    if (answer.is_object()) {
        // "data" wins over "items", but only if it is an array; otherwise "items" is still tried.
        // A bare top-level array is rejected.
        for (const char *key : {"data", "items"}) {
            const auto it = answer.find(key);
            if (it != answer.end() && it->is_array()) {
                list = &*it;
                break;
            }
        }
    }
    // An empty list is a valid answer and returns no items; only a missing list throws, so callers
    // can tell the two apart.
    if (!list) throw JsonError(JsonError::Kind::WrongType, "data", "downloads: the answer holds no list of downloads");
    QList<DownloadItem> out;
    for (const Json &row : *list) {
        // A row that is not an object is skipped, so one bad entry does not lose the rest.
        if (row.is_object()) out.append(downloadItemFromRegistryJson(row, preferRowId));
    }
    return out;
}

Json RemoteDownloadRegistryApi::pushBody(const DownloadItem &item) {
    Json body = Json::object();
    body["media_id"] = json::toStd(item.mediaId);
    if (!item.quality.isEmpty()) body["quality"] = json::toStd(item.quality);
    // A total below 1 means the size is not known, so the key is left out instead of sending 0.
    if (item.totalBytes >= 1) body["bytes"] = item.totalBytes;
    if (item.deviceId) body["device_id"] = json::toStd(*item.deviceId);
    body["status"] = json::toStd(downloadRegistryWireStatus(item.status));
    if (!item.subtitlePaths.isEmpty()) {
        Json langs = Json::array();
        // Only the languages are sent; the subtitle paths are meaningful on this device alone.
        for (const auto &[lang, path] : item.subtitlePaths) langs.push_back(json::toStd(lang));
        body["subtitle_langs"] = std::move(langs);
    }
    return body;
}

// The item is taken by value so that the coroutine frame owns it across the suspension.
QCoro::Task<> RemoteDownloadRegistryApi::push(DownloadItem item) {
    Json body = pushBody(item);
    co_await m_client.post(QStringLiteral("/downloads"), std::move(body), true);
}

QCoro::Task<> RemoteDownloadRegistryApi::remove(QString id, QString deviceId) {
    std::optional<Json> body;
    if (!deviceId.isEmpty()) body = Json{{"device_id", json::toStd(deviceId)}};
    co_await m_client.del(QStringLiteral("/downloads/") + encodePathSegment(id), std::move(body));
}

QCoro::Task<QList<DownloadItem>> RemoteDownloadRegistryApi::fetchAll() {
    // The whole registry in one answer, without paging: it may pass the usual limit.
    const Json answer =
        co_await m_client.get(QStringLiteral("/downloads"), true, std::nullopt, ApiClient::kLargeMaxAnswerBytes);
    // Keeps the registry's row ids, unlike list() below, whose items are identified by media id.
    QList<DownloadItem> out = downloadItemsFromRegistryAnswer(answer, true);
    co_return out;
}

QCoro::Task<QList<DownloadItem>> RemoteDownloadHistoryRepository::list() {
    const Json answer = co_await m_client.get(QStringLiteral("/downloads?page_size=100"));
    QList<DownloadItem> out = downloadItemsFromRegistryAnswer(answer, false);
    co_return out;
}

DownloadRegistrySync::DownloadRegistrySync(std::shared_ptr<DownloadRegistryApi> api, AppKvStore &outbox,
                                           QString deviceId)
    : m_api(std::move(api)), m_outbox(outbox), m_deviceId(std::move(deviceId)) {}

QCoro::Task<> DownloadRegistrySync::onCompleted(DownloadItem item) {
    const LifeWatch alive = m_life.watch();
    // Filled in before the push, so the request and any outbox record name the same device.
    if (!item.deviceId || item.deviceId->isEmpty()) item.deviceId = m_deviceId;
    // C++ forbids co_await inside a catch handler, so the handler only logs and this flag carries
    // the outcome to the outbox write after it.
    bool pushed = false;
    try {
        co_await m_api->push(item);
        if (!alive) co_return;
        pushed = true;
    } catch (...) {
        printWithPrefix(kRegistryPrefix, QStringLiteral("push failed, kept in the outbox: ")
                                     + describeException(std::current_exception()));
    }
    if (pushed) co_return;
    // The outbox keeps the item's full JSON, not the shorter body that push sends.
    Json payload = json::parse(json::toStd(item.toJson()));
    co_await writeOperation(QStringLiteral("push"), std::move(payload));
}

QCoro::Task<> DownloadRegistrySync::onDeleted(QString id, QString deviceId) {
    const LifeWatch alive = m_life.watch();
    bool removed = false;
    try {
        co_await m_api->remove(id, deviceId);
        if (!alive) co_return;
        removed = true;
    } catch (...) {
        printWithPrefix(kRegistryPrefix, QStringLiteral("remove failed, kept in the outbox: ")
                                     + describeException(std::current_exception()));
    }
    if (removed) co_return;
    Json payload{{"id", json::toStd(id)}, {"device_id", json::toStd(deviceId)}};
    co_await writeOperation(QStringLiteral("remove"), std::move(payload));
}

QCoro::Task<int> DownloadRegistrySync::reserveSequence() {
    const LifeWatch alive = m_life.watch();
    if (!m_nextSeq) {
        const std::vector<Json> records = co_await m_outbox.all(kOutboxStore);
        if (!alive) co_return int{};
        // Another reservation may have finished while the records were read.
        if (!m_nextSeq) {
            int highest = -1;
            // Records without a usable number count as -1 and cannot raise the maximum. Stored
            // numbers 3 and 7 make the next one 8; an empty outbox starts at 0.
            for (const Json &record : records) highest = std::max(highest, outboxSeq(record, -1));
            m_nextSeq = highest + 1;
        }
    }
    // Nothing suspends between reading and advancing the counter, so two overlapping callers get
    // different numbers.
    const int seq = (*m_nextSeq)++;
    co_return seq;
}

QCoro::Task<> DownloadRegistrySync::writeOperation(QString op, Json payload) {
    const LifeWatch alive = m_life.watch();
    const int seq = co_await reserveSequence();
    // reserveSequence also returns a plain 0 when the object has gone, so the number may be used
    // only after this check.
    if (!alive) co_return;
    Json record{{"op", json::toStd(op)}, {"payload", std::move(payload)}, {"seq", seq}};
    // The key repeats the record's seq, which lets the trimming below rebuild it from the record
    // alone.
    co_await m_outbox.put(kOutboxStore, QStringLiteral("op-") + QString::number(seq), std::move(record));
    if (!alive) co_return;

    std::vector<Json> records = co_await m_outbox.all(kOutboxStore);
    if (!alive) co_return;
    if (records.size() <= std::size_t(kOutboxLimit)) co_return;
    // Lowest numbers first, so the oldest operations are dropped. The new record is already stored
    // and carries the highest number, so it is among the last to go.
    std::stable_sort(records.begin(), records.end(),
                     [](const Json &a, const Json &b) { return outboxSeq(a, 0) < outboxSeq(b, 0); });
    // Cannot wrap below zero, because the size check above has already returned for an outbox
    // within the limit.
    const std::size_t excess = records.size() - std::size_t(kOutboxLimit);
    printWithPrefix(kRegistryPrefix, QStringLiteral("outbox overflow, dropping %1 oldest op(s)").arg(excess));
    for (std::size_t i = 0; i < excess; ++i) {
        co_await m_outbox.del(kOutboxStore, QStringLiteral("op-") + QString::number(outboxSeq(records[i], 0)));
    }
}

QCoro::Task<QList<DownloadItem>> DownloadRegistrySync::crossDeviceView(QList<DownloadItem> localItems) {
    const LifeWatch alive = m_life.watch();
    QList<DownloadItem> remote;
    try {
        remote = co_await m_api->fetchAll();
        if (!alive) co_return QList<DownloadItem>{};
    } catch (...) {
        printWithPrefix(kRegistryPrefix, QStringLiteral("registry read failed, showing local items: ")
                                     + describeException(std::current_exception()));
        // The local items go back as they came, without the device id that the merge below fills
        // in.
        co_return localItems;
    }
    QList<DownloadItem> out;
    out.reserve(localItems.size() + remote.size());
    QSet<QString> seen;
    for (DownloadItem &item : localItems) {
        if (!item.deviceId) item.deviceId = m_deviceId;
        // The key must be taken before the item is moved from on the next line.
        seen.insert(registryCoverKey(item));
        out.append(std::move(item));
    }
    for (DownloadItem &item : remote) {
        const QString key = registryCoverKey(item);
        // Local copies win, and among remote rows the first one does. With "m1::high" local and
        // "m1::high" and "m1::low" remote, the result is the local high followed by the remote
        // low.
        if (seen.contains(key)) continue;
        seen.insert(key);
        out.append(std::move(item));
    }
    co_return out;
}

namespace {

// A function-local static is built on first use, so the slot is ready even for a caller running
// during static initialisation.
std::unique_ptr<DownloadRegistrySync> &registrySyncSlot() {
    static std::unique_ptr<DownloadRegistrySync> slot;
    return slot;
}

std::unique_ptr<RemoteDownloadHistoryRepository> &registryHistorySlot() {
    static std::unique_ptr<RemoteDownloadHistoryRepository> slot;
    return slot;
}

} // namespace

DownloadRegistrySync *downloadRegistrySync() { return registrySyncSlot().get(); }
// Installing destroys the previous object, so a pointer obtained earlier from
// downloadRegistrySync() must not be kept across this call. The getter returns null until
// something is installed.
void installDownloadRegistrySync(std::unique_ptr<DownloadRegistrySync> sync) { registrySyncSlot() = std::move(sync); }
RemoteDownloadHistoryRepository *downloadHistoryRepository() { return registryHistorySlot().get(); }
void installDownloadHistoryRepository(std::unique_ptr<RemoteDownloadHistoryRepository> repository) {
    registryHistorySlot() = std::move(repository);
}

// Does not pass on a failed read: with no repository installed or after an error the list is
// empty, which the caller cannot tell from an empty history.
QCoro::Task<QList<DownloadItem>> loadDownloadHistory() {
    RemoteDownloadHistoryRepository *repository = downloadHistoryRepository();
    QList<DownloadItem> out;
    if (!repository) co_return out;
    try {
        out = co_await repository->list();
    } catch (...) {
        printWithPrefix(kRegistryPrefix, QStringLiteral("history read failed: ") + describeException(std::current_exception()));
        out.clear();
    }
    co_return out;
}

} // namespace vel
