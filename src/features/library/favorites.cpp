/*
 * Reads and changes likes through the installed service, or reads the local list while the slot is
 * empty. The load functions look the slot up at each call and turn JSON rows into ids or entries
 * with one shared parser. They differ in what a failure becomes: the id read gives an empty list
 * for API and network errors, the entry read does so for a 401 alone, and the toggle turns an
 * exception into false.
 */
#include "features/library/favorites.h"

#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/utils/text_hash.h"

namespace vel {

QString favoriteMediaTypeName(FavoriteMediaType type) {
    switch (type) {
    case FavoriteMediaType::Song: return QStringLiteral("song");
    case FavoriteMediaType::Album: return QStringLiteral("album");
    case FavoriteMediaType::Podcast: return QStringLiteral("podcast");
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new type has no name here.
    return QStringLiteral("song");
}

FavoritesService::FavoritesService(PreferencesStore *preferences) : m_list(preferences, kKeyPrefix) {}

const QStringList &demoFavoritesSeedIds() {
    static const QStringList seeds{QStringLiteral("sg1"), QStringLiteral("mv3"), QStringLiteral("artist:ar1")};
    return seeds;
}

// An answer without an "items" array gives an empty list, not an error.
QList<Json> likeRowsFromJson(const Json &answer) {
    QList<Json> rows;
    if (const Json *items = libraryRowsIn(answer, "items"))
        for (const Json &row : *items)
            if (row.is_object()) rows.push_back(row);
    return rows;
}

// Takes the id from the parsed entry, not from the raw row, so it matches the entry ids that
// loadLikedItems returns.
QStringList likeRefIdsFromJson(const Json &answer) {
    QStringList ids;
    for (const Json &row : likeRowsFromJson(answer)) ids.push_back(LibraryEntry::fromLikeJson(row).id);
    return ids;
}

// The requests run one after the other. If the second throws, the songs already received are
// dropped with it and the caller gets no partial list.
QCoro::Task<QStringList> RemoteFavoritesService::likedMediaIds() {
    const Json songs = co_await m_client.get(QStringLiteral("/library?type=song&page_size=100"));
    const Json albums = co_await m_client.get(QStringLiteral("/library?type=album&page_size=100"));
    QStringList ids = likeRefIdsFromJson(songs);
    ids += likeRefIdsFromJson(albums);
    co_return ids;
}

QCoro::Task<QStringList> RemoteFavoritesService::likedRefIdsOfType() {
    const Json podcasts = co_await m_client.get(QStringLiteral("/library?type=podcast&page_size=100"));
    co_return likeRefIdsFromJson(podcasts);
}

QCoro::Task<QList<Json>> RemoteFavoritesService::likedItems() {
    const Json songs = co_await m_client.get(QStringLiteral("/library?type=song&page_size=100"));
    const Json albums = co_await m_client.get(QStringLiteral("/library?type=album&page_size=100"));
    QList<Json> rows = likeRowsFromJson(songs);
    rows += likeRowsFromJson(albums);
    co_return rows;
}

QCoro::Task<> RemoteFavoritesService::add(FavoriteMediaType type, QString refId) {
    Json body = Json::object();
    body["type"] = favoriteMediaTypeName(type).toStdString();
    body["ref_id"] = refId.toStdString();
    co_await m_client.post(QStringLiteral("/library"), std::move(body), true);
}

QCoro::Task<> RemoteFavoritesService::remove(QString refId) {
    // The id is encoded as a single segment, since a slash inside it would otherwise read as a
    // further path level.
    const QString path = QStringLiteral("/library/") + encodePathSegment(refId);
    co_await m_client.del(path);
}

namespace {
std::unique_ptr<RemoteFavoritesService> &favoritesSlot() {
    static std::unique_ptr<RemoteFavoritesService> s;
    return s;
}

QStringList localLikedIds(const QString &profileId) {
    PreferencesStore *preferences = libraryPreferences();
    QStringList ids = preferences ? FavoritesService(preferences).ids(profileId) : QStringList();
    // The seeds step in before follows are dropped. A stored list holding only "artist:ar9"
    // therefore gives no likes, while an empty one gives "sg1" and "mv3".
    if (ids.isEmpty()) ids = demoFavoritesSeedIds();
    QStringList out;
    for (const QString &id : ids)
        if (!FavoritesService::isFollowId(id)) out.push_back(id);
    return out;
}
} // namespace

RemoteFavoritesService *remoteFavoritesService() { return favoritesSlot().get(); }
void setRemoteFavoritesService(std::unique_ptr<RemoteFavoritesService> service) { favoritesSlot() = std::move(service); }

QCoro::Task<> initAppFavoritesRepository() {
    // A service already in the slot is kept, so one set beforehand survives this call.
    if (!favoritesSlot()) favoritesSlot() = std::make_unique<RemoteFavoritesService>(appApiClient());
    co_return;
}

QCoro::Task<QStringList> loadLikedMediaIds(QString profileId) {
    RemoteFavoritesService *remote = remoteFavoritesService();
    if (!remote) co_return localLikedIds(profileId);
    try {
        co_return co_await remote->likedMediaIds();
    } catch (const ApiException &) {
    } catch (const NetworkException &) {
    }
    // Reached after an API or network error. The local list is not used in its place; other
    // exceptions pass to the caller.
    co_return QStringList();
}

QCoro::Task<QList<LibraryEntry>> loadLikedItems(QString profileId) {
    QList<LibraryEntry> entries;
    RemoteFavoritesService *remote = remoteFavoritesService();
    if (!remote) {
        // The local list holds ids alone, so the id doubles as the title and its hash seeds the
        // artwork.
        for (const QString &id : localLikedIds(profileId)) {
            LibraryEntry entry;
            entry.id = id;
            entry.targetId = id;
            entry.title = id;
            entry.artSeed = stableTextHash(id);
            entry.kind = MediaKind::Song;
            entries.push_back(entry);
        }
        co_return entries;
    }
    QList<Json> rows;
    try {
        rows = co_await remote->likedItems();
    } catch (const ApiException &e) {
        // A 401 leaves the rows empty, so the list reads as having no likes. Other statuses, and
        // network errors, reach the caller and can be shown as a failed load.
        if (e.statusCode() != 401) throw;
    }
    for (const Json &row : rows) entries.push_back(LibraryEntry::fromLikeJson(row));
    co_return entries;
}

QCoro::Task<bool> syncFavoriteToggleRemote(FavoriteMediaType type, QString refId, bool liked) {
    RemoteFavoritesService *remote = remoteFavoritesService();
    if (!remote) co_return true;
    try {
        if (liked)
            co_await remote->add(type, refId);
        else
            co_await remote->remove(refId);
        co_return true;
    } catch (...) {
        // Callers learn of a failure from the result alone; no exception leaves this function.
        co_return false;
    }
}

} // namespace vel
