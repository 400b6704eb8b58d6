#pragma once
// My List: the local watch list of each viewing profile, which the My List
// buttons read in every mode, and the service's watch list, which the library
// pages read once start-up installed it.

#include "core/models/media_item.h"
#include "features/library/library_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace vel {

class ApiClient;
class PreferencesStore;

// The local list under "watchlist." + profile id.
class WatchlistService {
public:
    static inline const QString kKeyPrefix = QStringLiteral("watchlist.");
    explicit WatchlistService(PreferencesStore *preferences);

    QStringList ids(const QString &profileId) const { return m_list.ids(profileId); }
    bool contains(const QString &profileId, const QString &id) const { return m_list.contains(profileId, id); }
    void add(const QString &profileId, const QString &id) const { m_list.add(profileId, id); }
    void remove(const QString &profileId, const QString &id) const { m_list.remove(profileId, id); }

private:
    ProfileIdList m_list;
};

// A series, a film and a podcast of the sample catalog: what an empty local
// list reads as while no service is installed. Never written.
const QStringList &demoWatchlistSeedIds();

// A watch-list row of the service: a series when "type" is "series", else a film.
MediaItem watchlistItemFromJson(const Json &row);

class RemoteWatchlistService {
public:
    explicit RemoteWatchlistService(ApiClient &client) : m_client(client) {}
    QCoro::Task<QList<MediaItem>> list();
    QCoro::Task<MediaItem> add(QString mediaId, MediaKind kind);
    QCoro::Task<> remove(QString mediaId);

private:
    ApiClient &m_client;
};

RemoteWatchlistService *remoteWatchlistService();
void setRemoteWatchlistService(std::unique_ptr<RemoteWatchlistService> service);
QCoro::Task<> initAppWatchlistRepository();

QCoro::Task<QList<MediaItem>> loadWatchlist(QString profileId);
QCoro::Task<bool> syncWatchlistAddRemote(QString mediaId, MediaKind kind);
QCoro::Task<bool> syncWatchlistRemoveRemote(QString mediaId);

} // namespace vel
