#include "emulator_listener.h"

#include "request_guard.h"

#include "core/utils/logging.h"

#include <QSslSocket>
#include <QTimer>

namespace vel::emulator {

EmulatorListener::EmulatorListener(std::optional<QSslConfiguration> tls, std::chrono::milliseconds handshakeTimeout,
                                   QObject *parent)
    : QTcpServer(parent), m_tls(std::move(tls)), m_handshakeTimeout(handshakeTimeout) {}

void EmulatorListener::incomingConnection(qintptr descriptor) {
    if (!m_tls) {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        admit(socket);
        return;
    }

    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(*m_tls);

    // Until it is encrypted the connection is this listener's to close; the
    // handlers below are for the handshake only and are dropped with the timer
    // when it is handed on.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [socket] {
        qCDebug(lcEmulator) << "dropping a TLS client that did not finish its handshake in time";
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QSslSocket::encrypted, this, [this, socket, deadline] {
        delete deadline;
        socket->disconnect(this);
        admit(socket);
    });
    connect(socket, &QAbstractSocket::disconnected, this, [socket] { socket->deleteLater(); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [socket](QAbstractSocket::SocketError error) {
        qCDebug(lcEmulator) << "TLS handshake failed:" << error;
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(m_handshakeTimeout);
    socket->startServerEncryption();
}

void EmulatorListener::admit(QTcpSocket *socket) {
    RequestGuard::attach(socket); // first, so it sees each readyRead before the server
    addPendingConnection(socket);
}

} // namespace vel::emulator
