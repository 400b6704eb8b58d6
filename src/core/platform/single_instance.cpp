#include "core/platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace vel {

namespace {

using namespace std::chrono_literals;

// One request per connection: this line, the location, a line break.
constexpr QByteArrayView kRequest("velnoria-open/1\n");
constexpr QByteArrayView kAccepted("ok\n");
constexpr QByteArrayView kRefused("no\n");
// A start that connects and then says nothing is dropped after this long.
constexpr int kRequestTimeoutMs = 2000;
// Unix socket paths are limited to 108 bytes.
constexpr qsizetype kMaxSocketPath = 100;

// Whether the process at the other end of a local socket runs as this user.
bool peerIsThisUser(qintptr descriptor) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::getuid();
}

std::optional<QString> locationFrom(QByteArrayView bytes) {
    if (bytes.size() > SingleInstance::kMaxLocationBytes) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return std::nullopt;
    return text;
}

std::chrono::milliseconds left(const QElapsedTimer &clock, std::chrono::milliseconds timeout) {
    return std::max(0ms, timeout - std::chrono::milliseconds(clock.elapsed()));
}

} // namespace

SingleInstance::SingleInstance(QString profileDir, QObject *parent)
    : QObject(parent), m_profileDir(std::move(profileDir)), m_serverName(serverNameFor(m_profileDir)),
      m_lock(lockFileFor(m_profileDir)) {
    // Only a process that is gone gives its lock up, however long it has
    // held it: the lock's age says nothing here.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFileFor(const QString &profileDir) {
    QDir().mkpath(profileDir);
    return QDir(profileDir).filePath(QStringLiteral("velnoria.lock"));
}

QString SingleInstance::serverNameFor(const QString &profileDir) {
    QDir().mkpath(profileDir);
    QString canonical = QFileInfo(profileDir).canonicalFilePath();
    if (canonical.isEmpty()) canonical = QFileInfo(profileDir).absoluteFilePath();
    const QString name = QStringLiteral("velnoria-") +
                         QString::fromLatin1(
                             QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    // The user's runtime folder is private to the user; Qt's fallback for a
    // name without a folder is the shared temporary folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString path = runtime + QLatin1Char('/') + name;
    if (!runtime.isEmpty() && path.toUtf8().size() <= kMaxSocketPath) return path;
    return name;
}

QString SingleInstance::runtimeLockFileFor(const QString &profileDir) {
    const QString server = serverNameFor(profileDir);
    return server.startsWith(QLatin1Char('/')) ? server + QStringLiteral(".lock") : QString();
}

QLockFile *SingleInstance::runtimeLock() {
    if (!m_runtimeLock) {
        const QString path = runtimeLockFileFor(m_profileDir);
        if (path.isEmpty()) return nullptr;
        m_runtimeLock = std::make_unique<QLockFile>(path);
        m_runtimeLock->setStaleLockTime(0);
    }
    return m_runtimeLock.get();
}

SingleInstance::Claim SingleInstance::ownUnguarded(const QString &location, std::chrono::milliseconds timeout) {
    if (const auto accepted = handOver(location, std::min(timeout, std::chrono::milliseconds(1000)))) {
        if (!*accepted) std::fprintf(stderr, "velnoria: the running instance refused the location\n");
        return Claim::HandedOver;
    }
    std::fprintf(stderr, "velnoria: no lock can be taken for the profile; running without the one-instance guard\n");
    listen();
    return Claim::Owner;
}

SingleInstance::Claim SingleInstance::claim(const QString &location, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    // A profile folder that cannot be written holds no lock of this run: the
    // one beside the socket stands for it, so a later start on the profile
    // still finds this process and hands its location over instead of
    // opening a second window.
    QLockFile *lock = &m_lock;
    auto standIn = [&]() -> bool {
        m_profileWritable = false;
        lock = runtimeLock();
        return lock != nullptr;
    };
    for (;;) {
        if (lock->tryLock(0)) {
            listen();
            return Claim::Owner;
        }
        const bool profileLock = lock == &m_lock;
        if (lock->error() != QLockFile::LockFailedError) {
            // No lock file can be made there (a folder that cannot be
            // written): nothing of the profile can be written either.
            if (profileLock) {
                std::fprintf(stderr, "velnoria: the profile folder cannot be written; it holds no lock of this run\n");
                if (standIn()) continue;
            }
            return ownUnguarded(location, left(clock, timeout));
        }
        const auto remaining = left(clock, timeout);
        // The owner may be starting (locked, not listening yet) or closing
        // (not listening any more, still locked): try again until the time is up.
        if (const auto accepted = handOver(location, std::min(remaining, std::chrono::milliseconds(1000)))) {
            if (!*accepted) std::fprintf(stderr, "velnoria: the running instance refused the location\n");
            return Claim::HandedOver;
        }
        // In a folder that can be written, a start that is removing the same
        // lock holds it up for a moment: the next turn takes it.
        if (profileLock && lockOwnerGone() && !QFileInfo(m_profileDir).isWritable()) {
            // The lock of a process that is gone stays only where the folder
            // cannot be written (the lock file would have been replaced).
            std::fprintf(stderr, "velnoria: the profile folder cannot be written; a lock left by an ended run stays "
                                 "there\n");
            if (standIn()) continue;
            return ownUnguarded(location, left(clock, timeout));
        }
        if (left(clock, timeout) <= 0ms) return Claim::Unreachable;
        QThread::msleep(50);
    }
}

bool SingleInstance::lockOwnerGone() {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application) || pid <= 0) return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool SingleInstance::listen() {
    // Whatever is left at the name belongs to an owner that was killed: this
    // process holds the lock now.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        std::fprintf(stderr, "velnoria: later starts cannot reach this one: %s\n",
                     qPrintable(m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return true;
}

std::optional<bool> SingleInstance::handOver(const QString &location, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(int(timeout.count()))) return std::nullopt;
    // A socket of another user at this name is no owner of this profile.
    if (!peerIsThisUser(socket.socketDescriptor())) return std::nullopt;
    socket.write(kRequest.data(), kRequest.size());
    socket.write(location.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(int(left(clock, timeout).count()))) return std::nullopt;
    QByteArray reply;
    while (reply.size() < kAccepted.size()) {
        if (!socket.waitForReadyRead(int(left(clock, timeout).count()))) return std::nullopt;
        reply += socket.readAll();
    }
    if (reply.startsWith(kAccepted)) return true;
    if (reply.startsWith(kRefused)) return false;
    return std::nullopt;
}

void SingleInstance::onConnection() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        if (socket->bytesAvailable() > 0) onReadable(socket);
    }
}

void SingleInstance::onReadable(QLocalSocket *socket) {
    const qsizetype limit = kRequest.size() + kMaxLocationBytes + 1;
    const QByteArray pending = socket->peek(limit + 1);
    const qsizetype end = pending.indexOf('\n', kRequest.size());
    if (end < 0 && pending.size() <= limit && kRequest.startsWith(pending.left(kRequest.size()))) return;
    socket->read(pending.size());
    const bool wellFormed = end >= 0 && pending.startsWith(kRequest) && end + 1 == pending.size();
    const auto location = wellFormed ? locationFrom(QByteArrayView(pending).sliced(kRequest.size(), end - kRequest.size()))
                                     : std::nullopt;
    socket->write(location ? kAccepted.data() : kRefused.data(), 3);
    socket->flush();
    socket->disconnectFromServer();
    if (location) emit activationRequested(*location);
}

} // namespace vel
