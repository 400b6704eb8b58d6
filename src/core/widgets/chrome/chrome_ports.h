#pragma once
// What the shared sheets read of services that sit above the kit: whether a
// session is signed in (and signing out), the download records, the local
// playlists and their optional remote mirror, and a place to show a toast.
// Each is a small interface with an in-memory default, so the kit works (and
// is tested) before the real services exist; start-up installs the real ones.

#include "core/downloads/download_item.h"
#include "core/notifications/chrome_toasts.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vel::chrome {

// The signed-in session as the More sheet sees it.
class SessionPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool hasSession() const = 0;
    // The signed-in user's id; none for a guest.
    virtual std::optional<QString> userId() const { return std::nullopt; }
    // Signs this device (or every device) out; completes once the session is
    // gone. May throw.
    virtual QCoro::Task<> logout(bool allDevices) = 0;
signals:
    // After every sign-in, sign-out, refresh or account change.
    void changed();
};

// A guest until told otherwise.
class InMemorySessionPort final : public SessionPort {
    Q_OBJECT
public:
    using SessionPort::SessionPort;
    bool hasSession() const override { return m_signedIn; }
    std::optional<QString> userId() const override { return m_signedIn ? m_userId : std::nullopt; }
    QCoro::Task<> logout(bool allDevices) override;
    void setSignedIn(bool signedIn);
    // The id reported while signed in; none until set.
    void setUserId(std::optional<QString> userId);
    // The allDevices flags of the logouts asked for, in order.
    QList<bool> logoutCalls() const { return m_logoutCalls; }

private:
    bool m_signedIn = false;
    std::optional<QString> m_userId;
    QList<bool> m_logoutCalls;
};

SessionPort &sessionPort();
// Installs the process-wide session (it must outlive its use); nullptr goes
// back to the in-memory guest.
void installSessionPort(SessionPort *port);

struct Playlist {
    QString id;
    QString name;
    QStringList itemIds;
    bool operator==(const Playlist &) const = default;
};

// The local playlists of the active profile.
class PlaylistServicePort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // In their stored order.
    virtual QList<Playlist> playlists() const = 0;
    // Appends the item unless the playlist is unknown or already holds it.
    virtual void addItem(const QString &playlistId, const QString &itemId) = 0;
    // A new empty playlist at the end.
    virtual Playlist create(const QString &name) = 0;
signals:
    void changed();
};

// Ids "pl1", "pl2", ... in creation order.
class InMemoryPlaylistService final : public PlaylistServicePort {
    Q_OBJECT
public:
    using PlaylistServicePort::PlaylistServicePort;
    QList<Playlist> playlists() const override { return m_playlists; }
    void addItem(const QString &playlistId, const QString &itemId) override;
    Playlist create(const QString &name) override;
    void setPlaylists(QList<Playlist> playlists);

private:
    QList<Playlist> m_playlists;
    int m_next = 1;
};

PlaylistServicePort &playlistServicePort();
void installPlaylistServicePort(PlaylistServicePort *service);

// Mirrors one addition to the service's copy of the playlist (creating the
// remote playlist the first time). Absent when no remote service is
// installed; failures are the caller's to swallow.
using RemotePlaylistMirror = std::function<QCoro::Task<>(Playlist playlist, QString itemId)>;
std::optional<RemotePlaylistMirror> &remotePlaylistMirror();

// Asks a guest to sign in before a playlist is changed, where the playlists
// are kept on the service; true when it asked (the change then does not
// happen). Absent: nobody is asked.
using PlaylistSignInGate = std::function<bool()>;
std::optional<PlaylistSignInGate> &playlistSignInGate();

} // namespace vel::chrome
