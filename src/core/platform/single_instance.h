#pragma once
// One process per profile. The profile's files (preferences, the task
// database, partial downloads) assume a single writer: a second process
// resuming the first one's transfers cuts their files short. The first start
// takes a lock in the profile's folder and listens on a local socket named
// after that folder; a later start hands its location to it over the socket
// and ends before it opens any of the profile's files.
//
// Only the same user can reach the socket: it lives in the user's private
// runtime folder, is created for the user alone, and both ends check the
// other's user id. What arrives is plain text that the receiver checks; it
// is never a file or a command.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace vel {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        // This process owns the profile and listens for later starts.
        Owner,
        // Another process owns it and took the location; this one ends.
        HandedOver,
        // Another process holds the lock but did not answer in time.
        Unreachable,
    };

    // How long a later start waits for an owner that is starting or closing.
    static constexpr std::chrono::milliseconds kHandOverTimeout{5000};
    // The longest location handed over, in bytes of UTF-8.
    static constexpr int kMaxLocationBytes = 8192;

    // For the profile whose files live in `profileDir` (created if missing).
    explicit SingleInstance(QString profileDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the profile for this process, or hands `location` (empty: only
    // come to the front) to the process that has it. Blocks at most
    // `timeout`; runs before the event loop.
    Claim claim(const QString &location, std::chrono::milliseconds timeout = kHandOverTimeout);

    // False once `claim` found that the profile's folder cannot be written
    // (a read-only mount, no room for the lock): the process runs all the
    // same, and nothing it would keep there lasts beyond it.
    bool profileWritable() const { return m_profileWritable; }

    // The lock file and the socket of a profile.
    static QString lockFileFor(const QString &profileDir);
    static QString serverNameFor(const QString &profileDir);
    // The lock that stands for the profile's own where its folder can hold
    // none: beside the socket, in the user's private runtime folder. Empty
    // when the socket has no folder of its own.
    static QString runtimeLockFileFor(const QString &profileDir);

signals:
    // A later start asked this one to come to the front and, when
    // `location` is not empty, to open it. The text is what arrived, valid
    // UTF-8 without control characters; whether it is a location of this app
    // is for the receiver to decide.
    void activationRequested(const QString &location);

private:
    bool listen();
    // The lock beside the socket, made on first use; null when there is none.
    QLockFile *runtimeLock();
    // Where no lock can be taken at all: one look for an owner to hand
    // `location` to, else this process runs as the owner.
    Claim ownUnguarded(const QString &location, std::chrono::milliseconds timeout);
    // The lock names a process of this machine that no longer runs.
    bool lockOwnerGone();
    // True when the owner took the location, false when it refused it, none
    // when no owner answered.
    std::optional<bool> handOver(const QString &location, std::chrono::milliseconds timeout);
    void onConnection();
    void onReadable(QLocalSocket *socket);

    QString m_profileDir;
    QString m_serverName;
    QLockFile m_lock;
    std::unique_ptr<QLockFile> m_runtimeLock;
    QLocalServer *m_server = nullptr;
    bool m_profileWritable = true;
};

} // namespace vel
