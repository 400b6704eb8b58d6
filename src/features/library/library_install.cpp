/*
 * Connects the library's stores to the ports that the shared sheets and sign-in use. Start-up
 * awaits the stores one after another, then installs the ports. An addition made in the sheet goes
 * to the local playlists through the port, and the mirror coroutine repeats it on the service when
 * there is one.
 */
#include "features/library/library_install.h"

#include "app_localizations.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/router.h"
#include "core/network/active_profile.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_support.h"
#include "features/follows/follows_repository.h"
#include "features/library/favorites.h"
#include "features/library/library_save.h"
#include "features/library/library_store.h"
#include "features/library/playlists.h"
#include "features/library/watchlist.h"

namespace vel {

namespace {

// The kit's add-to-playlist sheet over the library's playlists.
class LibraryPlaylistPort final : public chrome::PlaylistServicePort {
public:
    explicit LibraryPlaylistPort(PlaylistService &service) : m_service(service) {
        connect(&service, &PlaylistService::changed, this, &chrome::PlaylistServicePort::changed);
    }
    // Each call copies the service's current playlists into the sheet's own type, so nothing here
    // can go stale.
    QList<chrome::Playlist> playlists() const override {
        QList<chrome::Playlist> out;
        for (const Playlist &p : m_service.playlists()) out.push_back({p.id, p.name, p.itemIds});
        return out;
    }
    void addItem(const QString &playlistId, const QString &itemId) override { m_service.addItem(playlistId, itemId); }
    chrome::Playlist create(const QString &name) override {
        const Playlist p = m_service.create(name);
        return {p.id, p.name, p.itemIds};
    }

private:
    PlaylistService &m_service;
};

// Sign-in copies a guest's lists through these.
class PreferenceIdList final : public ProfileIdListPort {
public:
    explicit PreferenceIdList(QString prefix) : m_prefix(std::move(prefix)) {}
    // The list object is made for each call, so only the prefix is kept here and the preferences
    // hold the ids.
    QStringList ids(const QString &profileId) const override { return ProfileIdList(libraryPreferences(), m_prefix).ids(profileId); }
    void add(const QString &profileId, const QString &id) override { ProfileIdList(libraryPreferences(), m_prefix).add(profileId, id); }

private:
    QString m_prefix;
};

// The arguments are taken by value because they must outlive the caller while the coroutine is
// suspended.
QCoro::Task<> mirrorAddition(chrome::Playlist playlist, QString itemId) {
    RemotePlaylistService *remote = remotePlaylistService();
    if (!remote) co_return;
    Playlist local{playlist.id, playlist.name, playlist.itemIds, {}};
    // The playlist from the sheet has no fourth field, so the full local record replaces it when
    // it still exists.
    if (const auto current = demoPlaylistService().byId(playlist.id)) local = *current;
    // Taken before the first wait: the service object can go away during it, and the raw pointer
    // must not be used after that.
    const LifeWatch alive = remote->life();
    const QString remoteId = co_await ensureRemotePlaylistId(remote, local);
    if (!alive) co_return;
    (void)co_await remote->addItem(remoteId, itemId);
}

} // namespace

// The gate answers true at once when a sign-in is needed, while the prompt runs on by itself.
void installPlaylistSignInGate() {
    chrome::playlistSignInGate() = [] {
        if (!libraryWriteNeedsSignIn(remotePlaylistService() != nullptr)) return false;
        // The dialog is answered before any navigation: the router outlives it.
        fireAndForget(promptLibrarySignIn(QPointer<QObject>(&appRouter()), {},
                                          currentLocalizations().librarySignInPlaylists()),
                      QStringLiteral("[library] "));
        return true;
    };
}

void installPlaylistSheetPort() {
    // Static, because the port is installed by address and is used after this function returns.
    static LibraryPlaylistPort port(demoPlaylistService());
    chrome::installPlaylistServicePort(&port);
}

QCoro::Task<> installLibrary() {
    co_await initAppWatchlistRepository();
    co_await initAppFollowsRepository();
    co_await initAppFavoritesRepository();
    co_await initAppPlaylistRepository();
    installPlaylistSheetPort();
    chrome::remotePlaylistMirror() = [](chrome::Playlist playlist, QString itemId) {
        return mirrorAddition(std::move(playlist), std::move(itemId));
    };
    installPlaylistSignInGate();
    // These are static for the same reason: the ports keep being used once this coroutine has
    // ended.
    static PreferenceIdList watchlist(WatchlistService::kKeyPrefix);
    static PreferenceIdList favorites(FavoritesService::kKeyPrefix);
    installWatchlistPort(&watchlist);
    installFavoritesPort(&favorites);
}

void hydrateLibraryPlaylists() { demoPlaylistService().hydrate(libraryPreferences(), activeProfileId().value()); }

} // namespace vel
