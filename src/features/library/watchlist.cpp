/*
 * Reads and changes the watch list from one of two sources. loadWatchlist asks the installed
 * service for its rows, or without one builds items from the profile's local ids and the sample
 * catalog. The two sync functions send a change to the service and leave the local ids alone. The
 * service sits in one process-wide slot, empty until initAppWatchlistRepository or
 * setRemoteWatchlistService fills it, and that slot decides the source.
 */
#include "features/library/watchlist.h"

#include "core/data/demo_catalog.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/utils/text_hash.h"
#include "features/library/library_entry.h"

namespace vel {

WatchlistService::WatchlistService(PreferencesStore *preferences) : m_list(preferences, kKeyPrefix) {}

const QStringList &demoWatchlistSeedIds() {
    static const QStringList seeds{QStringLiteral("sr2"), QStringLiteral("mv1"), QStringLiteral("pc1")};
    return seeds;
}

MediaItem watchlistItemFromJson(const Json &row) {
    const QString id = libraryText(row, "id");
    const MediaKind kind = libraryText(row, "type") == QLatin1String("series") ? MediaKind::Series : MediaKind::Movie;
    MediaItem::Extras extras;
    extras.artworkUrl = libraryNonEmptyText(row, "artwork_url");
    return MediaItem(id, libraryText(row, "title"), libraryText(row, "subtitle"), kind, stableTextHash(id),
                     std::move(extras));
}

// Takes the rows from the first of "data" and "items" that is present and not null, so a null
// "data" beside a filled "items" reads "items". With neither the list is empty; a value that is no
// array throws, and entries that are no objects are skipped.
QCoro::Task<QList<MediaItem>> RemoteWatchlistService::list() {
    const Json answer = co_await m_client.get(QStringLiteral("/watchlist?page_size=100"));
    QList<MediaItem> items;
    const Json *rows = nullptr;
    for (const char *key : {"data", "items"}) {
        const auto it = answer.find(key);
        if (it == answer.end() || it->is_null()) continue;
        if (!it->is_array())
            throw LibraryAnswerError(std::string("watch list answer: \"") + key + "\" is not a list");
        rows = &*it;
        break;
    }
    if (rows)
        for (const Json &row : *rows)
            if (row.is_object()) items.push_back(watchlistItemFromJson(row));
    co_return items;
}

QCoro::Task<MediaItem> RemoteWatchlistService::add(QString mediaId, MediaKind kind) {
    Json body = Json::object();
    body["media_id"] = mediaId.toStdString();
    // Series is the one kind sent as "series" and the rest go out as "movie", the same split
    // watchlistItemFromJson makes when reading.
    body["type"] = kind == MediaKind::Series ? "series" : "movie";
    const Json answer = co_await m_client.post(QStringLiteral("/watchlist"), std::move(body), true);
    co_return watchlistItemFromJson(answer);
}

QCoro::Task<> RemoteWatchlistService::remove(QString mediaId) {
    const QString path = QStringLiteral("/watchlist/") + encodePathSegment(mediaId);
    co_await m_client.del(path);
}

namespace {
std::unique_ptr<RemoteWatchlistService> &watchlistSlot() {
    static std::unique_ptr<RemoteWatchlistService> s;
    return s;
}
} // namespace

RemoteWatchlistService *remoteWatchlistService() { return watchlistSlot().get(); }
void setRemoteWatchlistService(std::unique_ptr<RemoteWatchlistService> service) { watchlistSlot() = std::move(service); }

QCoro::Task<> initAppWatchlistRepository() {
    // A service installed earlier is kept.
    if (!watchlistSlot()) watchlistSlot() = std::make_unique<RemoteWatchlistService>(appApiClient());
    co_return;
}

QCoro::Task<QList<MediaItem>> loadWatchlist(QString profileId) {
    RemoteWatchlistService *remote = remoteWatchlistService();
    if (!remote) {
        PreferencesStore *preferences = libraryPreferences();
        QStringList ids = preferences ? WatchlistService(preferences).ids(profileId) : QStringList();
        // An empty list and missing preferences both end up with the seeds. Ids the catalog lacks
        // are dropped below, so the result can be shorter than ids.
        if (ids.isEmpty()) ids = demoWatchlistSeedIds();
        QList<MediaItem> items;
        const auto &catalog = demoCatalogById();
        for (const QString &id : ids) {
            const auto it = catalog.constFind(id);
            if (it != catalog.cend()) items.push_back(*it);
        }
        co_return items;
    }
    try {
        // Awaited inside the try, so that a failed request reaches the catch below: 401 reads as
        // an empty list, other status codes go on to the caller.
        co_return co_await remote->list();
    } catch (const ApiException &e) {
        if (e.statusCode() != 401) throw;
    }
    co_return QList<MediaItem>();
}

// True means the service took the change or none is installed. An exception becomes false, so a
// failure shows only in the result.
QCoro::Task<bool> syncWatchlistAddRemote(QString mediaId, MediaKind kind) {
    RemoteWatchlistService *remote = remoteWatchlistService();
    if (!remote) co_return true;
    try {
        (void)co_await remote->add(mediaId, kind);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> syncWatchlistRemoveRemote(QString mediaId) {
    RemoteWatchlistService *remote = remoteWatchlistService();
    if (!remote) co_return true;
    try {
        co_await remote->remove(mediaId);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace vel
