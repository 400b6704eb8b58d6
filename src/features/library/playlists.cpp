/*
 * Keeps a profile's playlists on the device and mirrors item changes to the remote service.
 * PlaylistService holds the loaded profile's list, writes it back as one JSON text after a change,
 * and reloads on a profile switch; hydrate must run before anything can be stored. A separate
 * per-profile map links local ids to remote ones. ensureRemotePlaylistId fills it on first need by
 * creating the remote playlist, and the loading functions use it to leave out remote playlists
 * that already have a local twin.
 */
#include "features/library/playlists.h"

#include "core/network/active_profile.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "core/utils/shared_future.h"
#include "features/library/library_entry.h"
#include "features/library/library_store.h"

#include <QHash>

namespace vel {

Playlist Playlist::copyWith(std::optional<QString> newName, std::optional<QStringList> newItemIds) const {
    Playlist copy = *this;
    if (newName) copy.name = *newName;
    if (newItemIds) copy.itemIds = *newItemIds;
    return copy;
}

// Reads a service row, whose keys differ from the stored form in load(). Ids and item details come
// from two independent members, so either may be present without the other, and members of the
// wrong type are passed over.
Playlist playlistFromJson(const Json &json) {
    Playlist playlist;
    playlist.id = libraryText(json, "id");
    playlist.name = libraryText(json, "name");
    if (!json.is_object()) return playlist;
    if (const auto ids = json.find("item_ids"); ids != json.end() && ids->is_array())
        for (const Json &id : *ids)
            if (id.is_string()) playlist.itemIds.push_back(QString::fromStdString(id.get<std::string>()));
    if (const auto items = json.find("items"); items != json.end() && items->is_array()) {
        for (const Json &row : *items) {
            if (!row.is_object()) continue;
            PlaylistItemMeta meta;
            meta.refId = libraryText(row, "ref_id");
            // An item without a reference id cannot be addressed, so it is dropped and the rest
            // are kept.
            if (meta.refId.isEmpty()) continue;
            // Everything but "video" counts as a song, including a missing or unfamiliar kind.
            meta.kind = libraryText(row, "kind") == QLatin1String("video") ? MediaKind::Movie : MediaKind::Song;
            meta.title = libraryText(row, "title");
            meta.subtitle = libraryText(row, "subtitle");
            meta.artworkUrl = libraryNonEmptyText(row, "artwork_url");
            if (const auto d = row.find("duration_ms"); d != row.end() && d->is_number_integer())
                meta.durationMs = d->get<std::int64_t>();
            playlist.items.push_back(std::move(meta));
        }
    }
    return playlist;
}

PlaylistService::PlaylistService(QObject *parent) : QObject(parent) {}

void PlaylistService::hydrate(PreferencesStore *preferences, const QString &profileId) {
    m_preferences = preferences;
    m_hasPreferences = preferences != nullptr;
    load(profileId);
    // hydrate may be called again with other preferences or another profile; the connection is
    // made once, or a switch would reload and signal several times.
    if (!m_listening) {
        m_listening = true;
        connect(&activeProfileId(), &ActiveProfileId::valueChanged, this, [this](const QString &id) {
            if (!m_hasPreferences || !m_preferences) return;
            load(id);
            emit changed();
        });
    }
    emit changed();
}

void PlaylistService::load(const QString &profileId) {
    // Set before any early return, so a later persist() writes under the profile just loaded even
    // when nothing could be read for it.
    m_profileId = profileId;
    m_playlists.clear();
    m_nextId = 1;
    if (!m_preferences) return;
    const QString key = kKeyPrefix + profileId;
    const auto text = m_preferences->getString(key);
    if (!text) {
        // A value may exist that is not a string; it is handled here because keepAside below needs
        // the text.
        setAsideUnreadable(*m_preferences, key);
        return;
    }
    const auto decoded = json::tryParse(text->toStdString());
    // What cannot be read whole is kept aside, so the next write loses nothing.
    auto keepAside = [&] { m_preferences->setString(key + QStringLiteral(".set_aside"), *text); };
    if (!decoded || !decoded->is_object()) {
        keepAside();
        return;
    }
    bool skipped = false;
    if (const auto list = decoded->find("playlists"); list != decoded->end() && list->is_array()) {
        for (const Json &element : *list) {
            // For a non-object the three iterators are mere placeholders. The condition below
            // tests is_object first and so never dereferences them.
            const auto id = element.is_object() ? element.find("id") : element.end();
            const auto name = element.is_object() ? element.find("name") : element.end();
            const auto items = element.is_object() ? element.find("itemIds") : element.end();
            if (!element.is_object() || id == element.end() || !id->is_string() || name == element.end() ||
                !name->is_string() || items == element.end() || !items->is_array()) {
                // One damaged entry does not cost the others: it is left out of the list, and the
                // whole original text is kept aside after the loop.
                skipped = true;
                continue;
            }
            Playlist playlist;
            playlist.id = QString::fromStdString(id->get<std::string>());
            playlist.name = QString::fromStdString(name->get<std::string>());
            for (const Json &item : *items)
                if (item.is_string()) playlist.itemIds.push_back(QString::fromStdString(item.get<std::string>()));
            m_playlists.push_back(std::move(playlist));
        }
    }
    if (skipped) keepAside();
    // Clamped to at least 1, so a stored 0 or negative counter starts again at pl1.
    if (const auto next = decoded->find("nextId"); next != decoded->end() && next->is_number_integer())
        m_nextId = std::max<qint64>(1, next->get<qint64>());
    // A lost or stale counter must never hand out an id that is in use.
    for (const Playlist &playlist : m_playlists) {
        if (!playlist.id.startsWith(QLatin1String("pl"))) continue;
        bool ok = false;
        const qint64 n = playlist.id.mid(2).toLongLong(&ok);
        // With a stored counter of 3 and a playlist "pl7", the next id becomes pl8. Ids whose rest
        // is not a number are ignored.
        if (ok && n >= m_nextId) m_nextId = n + 1;
    }
}

// Writes the complete state of the loaded profile: ids, names, item ids and the counter. The item
// details in Playlist::items are not stored. Without preferences the changes live in memory alone.
void PlaylistService::persist() {
    if (!m_preferences || !m_profileId) return;
    Json list = Json::array();
    for (const Playlist &playlist : m_playlists) {
        Json ids = Json::array();
        for (const QString &id : playlist.itemIds) ids.push_back(id.toStdString());
        list.push_back(Json{{"id", playlist.id.toStdString()}, {"name", playlist.name.toStdString()}, {"itemIds", ids}});
    }
    const Json state{{"playlists", std::move(list)}, {"nextId", m_nextId}};
    m_preferences->setString(kKeyPrefix + *m_profileId, QString::fromStdString(json::dump(state)));
}

std::optional<Playlist> PlaylistService::byId(const QString &id) const {
    for (const Playlist &playlist : m_playlists)
        if (playlist.id == id) return playlist;
    return std::nullopt;
}

Playlist PlaylistService::create(const QString &name) {
    Playlist playlist;
    // The counter moves on and is saved with the list, so deleting pl1 does not make the next
    // playlist pl1 again.
    playlist.id = QStringLiteral("pl") + QString::number(m_nextId++);
    playlist.name = name;
    m_playlists.push_back(playlist);
    emit changed();
    persist();
    return playlist;
}

void PlaylistService::rename(const QString &id, const QString &name) {
    for (Playlist &playlist : m_playlists) {
        if (playlist.id != id) continue;
        playlist = playlist.copyWith(name);
        emit changed();
        persist();
        // Returns right after the first match; an unknown id neither signals nor writes.
        return;
    }
}

// Unlike rename, this signals and writes even when no playlist has the id.
void PlaylistService::del(const QString &id) {
    m_playlists.removeIf([&](const Playlist &p) { return p.id == id; });
    emit changed();
    persist();
}

void PlaylistService::addItem(const QString &playlistId, const QString &itemId) {
    for (Playlist &playlist : m_playlists) {
        if (playlist.id != playlistId) continue;
        // A playlist holds an item once; adding it again changes nothing and sends no signal.
        if (playlist.itemIds.contains(itemId)) return;
        playlist.itemIds.push_back(itemId);
        emit changed();
        persist();
        return;
    }
}

void PlaylistService::removeItem(const QString &playlistId, const QString &itemId) {
    for (Playlist &playlist : m_playlists) {
        if (playlist.id != playlistId) continue;
        // Removes every occurrence, since a stored list may hold duplicates that addItem would
        // have refused.
        playlist.itemIds.removeAll(itemId);
        emit changed();
        persist();
        return;
    }
}

// m_listening stays as it is because the profile connection is still there; a later hydrate must
// not add a second one. Until then the listener returns early, as m_hasPreferences is false.
void PlaylistService::resetForTests() {
    m_preferences = nullptr;
    m_hasPreferences = false;
    m_profileId.reset();
    m_playlists.clear();
    m_nextId = 1;
}

PlaylistService &demoPlaylistService() {
    static PlaylistService *service = new PlaylistService();
    return *service;
}

namespace {

// Accepts the rows under "data" or "items", whichever is a list first in that order. Neither
// present gives an empty result rather than an error.
QList<Playlist> playlistsIn(const Json &answer) {
    QList<Playlist> out;
    const Json *rows = nullptr;
    for (const char *key : {"data", "items"}) {
        const auto it = answer.find(key);
        if (it != answer.end() && it->is_array()) {
            rows = &*it;
            break;
        }
    }
    if (rows)
        for (const Json &row : *rows)
            if (row.is_object()) out.push_back(playlistFromJson(row));
    return out;
}

std::unique_ptr<RemotePlaylistService> &playlistsSlot() {
    static std::unique_ptr<RemotePlaylistService> s;
    return s;
}

// maps caches the local-to-remote ids per profile. pending holds the resolutions still running,
// keyed by profile and local id, so simultaneous callers can join one.
struct MirrorState {
    QHash<QString, QHash<QString, QString>> maps;
    QHash<QString, SharedFuture<QString>> pending;
};
MirrorState &mirror() {
    static MirrorState s;
    return s;
}

const QString kMirrorKeyPrefix = QStringLiteral("playlist_remote_ids.");

// Takes the profile from the caller instead of the active one, which may have changed while the
// create request ran.
void recordMirror(const QString &profileId, const QString &localId, const QString &remoteId) {
    QHash<QString, QString> map = remotePlaylistIdMap(profileId);
    map.insert(localId, remoteId);
    // The cache is updated before the preferences are looked at, so without them the link still
    // holds until the process ends.
    mirror().maps.insert(profileId, map);
    PreferencesStore *preferences = libraryPreferences();
    if (!preferences) return;
    Json object = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) object[it.key().toStdString()] = it.value().toStdString();
    preferences->setString(kMirrorKeyPrefix + profileId, QString::fromStdString(json::dump(object)));
}

QCoro::Task<QString> resolveRemoteId(RemotePlaylistService *remote, QString profileId, Playlist local) {
    const auto map = remotePlaylistIdMap(profileId);
    // A known link needs no request, so the coroutine then finishes without suspending;
    // ensureRemotePlaylistId relies on noticing that.
    if (const auto it = map.constFind(local.id); it != map.cend()) co_return *it;
    const Playlist created = co_await remote->create(local.name);
    // An empty id must not be recorded: it would be found as a valid link on each later call and
    // the playlist would never be created remotely.
    if (created.id.isEmpty()) throw LibraryAnswerError("playlist create: the answer has no id");
    recordMirror(profileId, local.id, created.id);
    co_return created.id;
}

} // namespace

QCoro::Task<QList<Playlist>> RemotePlaylistService::list() {
    const Json answer = co_await m_client.get(QStringLiteral("/playlists?page_size=100"));
    co_return playlistsIn(answer);
}

QCoro::Task<Playlist> RemotePlaylistService::create(QString name) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    const Json answer = co_await m_client.post(QStringLiteral("/playlists"), std::move(body), true);
    co_return playlistFromJson(answer);
}

QCoro::Task<Playlist> RemotePlaylistService::rename(QString id, QString name) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    const QString path = QStringLiteral("/playlists/") + encodePathSegment(id) + QStringLiteral("/rename");
    const Json answer = co_await m_client.post(path, std::move(body), true);
    co_return playlistFromJson(answer);
}

QCoro::Task<> RemotePlaylistService::del(QString id) {
    const QString path = QStringLiteral("/playlists/") + encodePathSegment(id);
    co_await m_client.del(path);
}

QCoro::Task<Playlist> RemotePlaylistService::addItem(QString id, QString refId) {
    Json body = Json::object();
    body["ref_id"] = refId.toStdString();
    const QString path = QStringLiteral("/playlists/") + encodePathSegment(id) + QStringLiteral("/items");
    const Json answer = co_await m_client.post(path, std::move(body), true);
    co_return playlistFromJson(answer);
}

QCoro::Task<> RemotePlaylistService::removeItem(QString id, QString refId) {
    const QString path = QStringLiteral("/playlists/") + encodePathSegment(id) + QStringLiteral("/items/") +
                         encodePathSegment(refId);
    co_await m_client.del(path);
}

RemotePlaylistService *remotePlaylistService() { return playlistsSlot().get(); }
// Destroys the service installed before, so code that awaits must not use an old pointer without
// checking that it is still alive.
void setRemotePlaylistService(std::unique_ptr<RemotePlaylistService> service) { playlistsSlot() = std::move(service); }

QCoro::Task<> initAppPlaylistRepository() {
    // A service installed earlier through setRemotePlaylistService is left in place.
    if (!playlistsSlot()) playlistsSlot() = std::make_unique<RemotePlaylistService>(appApiClient());
    co_return;
}

QHash<QString, QString> remotePlaylistIdMap(const QString &profileId) {
    // The preferences are read once per profile; an empty map is cached too. Later changes
    // therefore have to go through recordMirror to be seen.
    if (const auto it = mirror().maps.constFind(profileId); it != mirror().maps.cend()) return *it;
    QHash<QString, QString> map;
    if (PreferencesStore *preferences = libraryPreferences()) {
        const QString key = kMirrorKeyPrefix + profileId;
        if (const auto text = preferences->getString(key)) {
            const auto decoded = json::tryParse(text->toStdString());
            if (decoded && decoded->is_object()) {
                for (auto it = decoded->begin(); it != decoded->end(); ++it)
                    if (it.value().is_string())
                        map.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
            } else {
                preferences->setString(key + QStringLiteral(".set_aside"), *text);
            }
        }
    }
    mirror().maps.insert(profileId, map);
    return map;
}

void resetRemotePlaylistMirrorForTests() { mirror() = {}; }

// Gives the remote id of a local playlist, creating the remote one at most once per overlapping
// group of calls. Two quick adds to a new playlist send one create request, and both wait for its
// id.
QCoro::Task<QString> ensureRemotePlaylistId(RemotePlaylistService *remote, Playlist local) {
    const QString profileId = activeProfileId().value();
    const QString key = profileId + QStringLiteral("::") + local.id;
    if (const auto it = mirror().pending.constFind(key); it != mirror().pending.cend()) {
        // Copied out of the hash, because the running resolution removes its entry before this
        // waiter resumes.
        const SharedFuture<QString> pending = *it;
        co_return co_await pending;
    }
    // Captures nothing and takes its arguments by value, so the coroutine does not depend on the
    // lambda object after this function has moved on.
    auto wrapped = [](RemotePlaylistService *r, QString profile, Playlist playlist, QString k) -> QCoro::Task<QString> {
        try {
            QString id = co_await resolveRemoteId(r, profile, playlist);
            mirror().pending.remove(k);
            co_return id;
        } catch (...) {
            // Removing the entry on failure lets the next call try again instead of receiving the
            // old error.
            mirror().pending.remove(k);
            throw;
        }
    };
    const SharedFuture<QString> future = SharedFuture<QString>::start(wrapped(remote, profileId, local, key));
    // A resolution that needed no request has already finished.
    if (!future.isDone()) mirror().pending.insert(key, future);
    co_return co_await future;
}

// Lists the remote playlists that no local one is linked to. With pl1 linked to "a" and the
// service answering "a" and "b", the result is "b" alone.
QCoro::Task<QList<Playlist>> loadRemoteOnlyPlaylists(RemotePlaylistService *remote) {
    if (!remote) co_return QList<Playlist>();
    QList<Playlist> out;
    try {
        const auto map = remotePlaylistIdMap(activeProfileId().value());
        QSet<QString> mirrored;
        // Iterating a QHash yields its values, which are the remote ids here.
        for (const QString &id : map) mirrored.insert(id);
        const QList<Playlist> all = co_await remote->list();
        for (const Playlist &playlist : all)
            if (!mirrored.contains(playlist.id)) out.push_back(playlist);
    } catch (...) {
        // A failed request counts as no remote playlists, so callers can still show the local
        // ones.
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<Playlist>> loadMergedPlaylists(PlaylistService *local, RemotePlaylistService *remote) {
    // The local list is copied before the request; changes made while it runs are not in the
    // result, and the local pointer is not used after the wait.
    QList<Playlist> out = local ? local->playlists() : QList<Playlist>();
    out += co_await loadRemoteOnlyPlaylists(remote);
    co_return out;
}

// A local match answers at once without a request. Otherwise the id is searched in the service's
// list, and a failed request looks the same to the caller as an unknown id.
QCoro::Task<std::optional<Playlist>> resolveMergedPlaylist(PlaylistService *local, RemotePlaylistService *remote,
                                                          QString id) {
    if (local)
        if (auto found = local->byId(id)) co_return found;
    if (!remote) co_return std::nullopt;
    std::optional<Playlist> found;
    try {
        const QList<Playlist> all = co_await remote->list();
        for (const Playlist &playlist : all)
            if (playlist.id == id) {
                found = playlist;
                break;
            }
    } catch (...) {
        found.reset();
    }
    co_return found;
}

namespace {
// Sends one item change after making sure the remote playlist exists. The arguments are held by
// value because the task runs on after its caller has returned.
QCoro::Task<> mirrorItemChange(Playlist local, QString itemId, bool added) {
    RemotePlaylistService *remote = remotePlaylistService();
    if (!remote) co_return;
    // Resolving the id may wait for a request, during which the service can be replaced. The watch
    // is taken beforehand, so the check afterwards avoids calling a destroyed object.
    const LifeWatch alive = remote->life();
    const QString remoteId = co_await ensureRemotePlaylistId(remote, local);
    if (!alive) co_return;
    if (added)
        (void)co_await remote->addItem(remoteId, itemId);
    else
        co_await remote->removeItem(remoteId, itemId);
}
} // namespace

// The local change is complete before the request starts and does not wait for its outcome. An
// unknown playlist id changes nothing locally and sends nothing.
void addItemToPlaylist(PlaylistService &service, const QString &playlistId, const QString &itemId) {
    service.addItem(playlistId, itemId);
    const auto playlist = service.byId(playlistId);
    if (!playlist || !remotePlaylistService()) return;
    fireAndForget(mirrorItemChange(*playlist, itemId, true), QStringLiteral("[library] playlist mirror: "));
}

void removeItemFromPlaylist(PlaylistService &service, const QString &playlistId, const QString &itemId) {
    // A copy from before the removal is enough for the mirror, which uses the playlist's id and
    // name and gets the item id separately.
    const auto playlist = service.byId(playlistId);
    service.removeItem(playlistId, itemId);
    if (!playlist || !remotePlaylistService()) return;
    fireAndForget(mirrorItemChange(*playlist, itemId, false), QStringLiteral("[library] playlist mirror: "));
}

} // namespace vel
