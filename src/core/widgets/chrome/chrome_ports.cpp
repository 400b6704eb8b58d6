/*
 * Keeps the process-wide session and playlist services, each in a slot that hands out the
 * installed object or an in-memory fallback. The slot is looked at on each accessor call, so an
 * install affects later lookups, while a reference taken earlier still points at the old object.
 * The playlist mirror and the sign-in gate are plain optionals returned by reference, to be filled
 * or cleared in place.
 */
#include "core/widgets/chrome/chrome_ports.h"

#include <utility>

namespace vel::chrome {

QCoro::Task<> InMemorySessionPort::logout(bool allDevices) {
    // Recorded even for a guest, for whom setSignedIn then finds nothing to change and changed()
    // stays silent.
    m_logoutCalls.append(allDevices);
    setSignedIn(false);
    co_return;
}

void InMemorySessionPort::setSignedIn(bool signedIn) {
    if (m_signedIn == signedIn) return;
    m_signedIn = signedIn;
    emit changed();
}

void InMemorySessionPort::setUserId(std::optional<QString> userId) {
    if (m_userId == userId) return;
    m_userId = std::move(userId);
    // userId() reports none to a guest whatever is stored, so an id set while signed out shows no
    // change yet; the later sign-in announces it.
    if (m_signedIn) emit changed();
}

namespace {

template<typename Port, typename Default>
struct Slot {
    Port *installed = nullptr;
    Port &get() {
        // Built on first use and kept for the life of the process, so its state survives while
        // another port is installed.
        static Default fallback;
        return installed ? *installed : fallback;
    }
};

Slot<SessionPort, InMemorySessionPort> &sessionSlot() {
    static Slot<SessionPort, InMemorySessionPort> slot;
    return slot;
}
Slot<PlaylistServicePort, InMemoryPlaylistService> &playlistSlot() {
    static Slot<PlaylistServicePort, InMemoryPlaylistService> slot;
    return slot;
}

} // namespace

SessionPort &sessionPort() { return sessionSlot().get(); }
void installSessionPort(SessionPort *port) { sessionSlot().installed = port; }

void InMemoryPlaylistService::addItem(const QString &playlistId, const QString &itemId) {
    for (Playlist &playlist : m_playlists) {
        if (playlist.id != playlistId) continue;
        if (playlist.itemIds.contains(itemId)) return;
        playlist.itemIds.append(itemId);
        emit changed();
        return;
    }
}

Playlist InMemoryPlaylistService::create(const QString &name) {
    Playlist playlist{QStringLiteral("pl") + QString::number(m_next++), name, {}};
    m_playlists.append(playlist);
    emit changed();
    return playlist;
}

void InMemoryPlaylistService::setPlaylists(QList<Playlist> playlists) {
    m_playlists = std::move(playlists);
    emit changed();
}

PlaylistServicePort &playlistServicePort() { return playlistSlot().get(); }
void installPlaylistServicePort(PlaylistServicePort *service) { playlistSlot().installed = service; }

std::optional<RemotePlaylistMirror> &remotePlaylistMirror() {
    static std::optional<RemotePlaylistMirror> mirror;
    return mirror;
}

std::optional<PlaylistSignInGate> &playlistSignInGate() {
    static std::optional<PlaylistSignInGate> gate;
    return gate;
}

} // namespace vel::chrome
