#pragma once
// Playlists: the local playlists of the active profile, kept as one JSON text
// per profile in the preferences, and the service's playlists. A local
// playlist gets a mirror on the service the first time one of its items
// changes; playlists on the service that mirror nothing of the active profile
// are listed after the local ones.

#include "core/models/media_item.h"
#include "core/utils/json.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class ApiClient;
class PreferencesStore;

struct PlaylistItemMeta {
    QString refId;
    MediaKind kind = MediaKind::Song;
    QString title;
    QString subtitle;
    std::optional<QString> artworkUrl;
    std::optional<std::int64_t> durationMs;
    bool operator==(const PlaylistItemMeta &) const = default;
};

struct Playlist {
    QString id;
    QString name;
    QStringList itemIds;
    // Only for a playlist read from the service.
    QList<PlaylistItemMeta> items;
    Playlist copyWith(std::optional<QString> name, std::optional<QStringList> itemIds = std::nullopt) const;
    bool operator==(const Playlist &) const = default;
};

// A playlist of the service; absent members read as empty, item rows without
// a "ref_id" are skipped.
Playlist playlistFromJson(const Json &json);

// The local playlists of one profile at a time. Every change notifies and
// starts its preference write at once.
class PlaylistService : public QObject {
    Q_OBJECT
public:
    static inline const QString kKeyPrefix = QStringLiteral("playlists.");
    explicit PlaylistService(QObject *parent = nullptr);

    // Binds to the preferences and the profile, loads its playlists and from
    // then on follows the active profile id.
    void hydrate(PreferencesStore *preferences, const QString &profileId);
    QList<Playlist> playlists() const { return m_playlists; }
    std::optional<Playlist> byId(const QString &id) const;
    Playlist create(const QString &name);
    void rename(const QString &id, const QString &name);
    // Deletes every playlist with the id (a C++ keyword, hence the name).
    void del(const QString &id);
    void addItem(const QString &playlistId, const QString &itemId);
    void removeItem(const QString &playlistId, const QString &itemId);
    std::optional<QString> profileId() const { return m_profileId; }

    // Back to the empty, unbound state (tests).
    void resetForTests();

signals:
    void changed();

private:
    void load(const QString &profileId);
    void persist();

    QPointer<PreferencesStore> m_preferences;
    bool m_hasPreferences = false;
    std::optional<QString> m_profileId;
    QList<Playlist> m_playlists;
    qint64 m_nextId = 1;
    bool m_listening = false;
};

// The one instance of the application.
PlaylistService &demoPlaylistService();

class RemotePlaylistService {
public:
    explicit RemotePlaylistService(ApiClient &client) : m_client(client) {}
    QCoro::Task<QList<Playlist>> list();
    QCoro::Task<Playlist> create(QString name);
    QCoro::Task<Playlist> rename(QString id, QString name);
    QCoro::Task<> del(QString id);
    QCoro::Task<Playlist> addItem(QString id, QString refId);
    QCoro::Task<> removeItem(QString id, QString refId);
    // Work that waits between two calls checks this: the installed service
    // can be replaced meanwhile.
    LifeWatch life() const { return m_life.watch(); }

private:
    ApiClient &m_client;
    LifeToken m_life;
};

RemotePlaylistService *remotePlaylistService();
void setRemotePlaylistService(std::unique_ptr<RemotePlaylistService> service);
QCoro::Task<> initAppPlaylistRepository();

// The recorded remote ids of a profile's local playlists, under
// "playlist_remote_ids." + profile id; cached per profile for the process.
QHash<QString, QString> remotePlaylistIdMap(const QString &profileId);
// Forgets the cache and the in-flight creates (tests).
void resetRemotePlaylistMirrorForTests();

// The remote id of the playlist's mirror, creating it the first time. Two
// calls for one playlist of one profile share one creation.
QCoro::Task<QString> ensureRemotePlaylistId(RemotePlaylistService *remote, Playlist local);
// The service's playlists that mirror no local playlist of the active
// profile; empty without a service and on any failure.
QCoro::Task<QList<Playlist>> loadRemoteOnlyPlaylists(RemotePlaylistService *remote);
QCoro::Task<QList<Playlist>> loadMergedPlaylists(PlaylistService *local, RemotePlaylistService *remote);
QCoro::Task<std::optional<Playlist>> resolveMergedPlaylist(PlaylistService *local, RemotePlaylistService *remote,
                                                          QString id);

// The item changes of the playlist pages and sheets, the local part at once
// and the mirror started after it (its failures only printed).
void addItemToPlaylist(PlaylistService &service, const QString &playlistId, const QString &itemId);
void removeItemFromPlaylist(PlaylistService &service, const QString &playlistId, const QString &itemId);

} // namespace vel
