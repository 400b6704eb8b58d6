#pragma once
// Likes: the local liked list of each viewing profile in the preferences, and
// the service's library once start-up installed it. With the service
// installed every likes read goes there; the local list then takes the
// optimistic writes of the save toggle and the sample follows.

#include "features/library/library_entry.h"
#include "features/library/library_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace vel {

class ApiClient;
class PreferencesStore;

// What can be liked; the lower-case name is the "type" sent to the service.
enum class FavoriteMediaType { Song, Album, Podcast };
QString favoriteMediaTypeName(FavoriteMediaType type);

// The local liked list under "favorites." + profile id. It also carries the
// sample follows as "artist:" + artist id, which likes reads leave out.
class FavoritesService {
public:
    static inline const QString kKeyPrefix = QStringLiteral("favorites.");
    explicit FavoritesService(PreferencesStore *preferences);

    QStringList ids(const QString &profileId) const { return m_list.ids(profileId); }
    bool contains(const QString &profileId, const QString &id) const { return m_list.contains(profileId, id); }
    void add(const QString &profileId, const QString &id) const { m_list.add(profileId, id); }
    void remove(const QString &profileId, const QString &id) const { m_list.remove(profileId, id); }

    static QString followId(const QString &artistId) { return QStringLiteral("artist:") + artistId; }
    static bool isFollowId(const QString &id) { return id.startsWith(QLatin1String("artist:")); }

private:
    ProfileIdList m_list;
};

// A song, a film and a followed artist of the sample catalog: what an empty
// local list reads as while no service is installed. Never written.
const QStringList &demoFavoritesSeedIds();

class RemoteFavoritesService {
public:
    explicit RemoteFavoritesService(ApiClient &client) : m_client(client) {}
    // The liked song ids, then the album ids.
    QCoro::Task<QStringList> likedMediaIds();
    QCoro::Task<QStringList> likedRefIdsOfType();
    // The song rows, then the album rows.
    QCoro::Task<QList<Json>> likedItems();
    QCoro::Task<> add(FavoriteMediaType type, QString refId);
    QCoro::Task<> remove(QString refId);

private:
    ApiClient &m_client;
};

// The rows of a likes answer ("items" inside "data", or at the top); rows
// that are not objects are skipped.
QList<Json> likeRowsFromJson(const Json &answer);
QStringList likeRefIdsFromJson(const Json &answer);

// The installed service; null until initAppFavoritesRepository ran.
RemoteFavoritesService *remoteFavoritesService();
// Tests install their own (null empties the slot).
void setRemoteFavoritesService(std::unique_ptr<RemoteFavoritesService> service);
QCoro::Task<> initAppFavoritesRepository();

QCoro::Task<QStringList> loadLikedMediaIds(QString profileId);
QCoro::Task<QList<LibraryEntry>> loadLikedItems(QString profileId);
// True when the service took the change or none is installed.
QCoro::Task<bool> syncFavoriteToggleRemote(FavoriteMediaType type, QString refId, bool liked);

} // namespace vel
