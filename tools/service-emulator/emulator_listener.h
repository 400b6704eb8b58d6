#pragma once
// The TCP listener behind each of the emulator's ports, bound to its
// QHttpServer in place of the one QHttpServer::listen would make.
//
// Qt 6.4's QSslServer counts connections still in their TLS handshake against
// maxPendingConnections (30) and stops accepting at that count. It starts again
// only when one of them runs out its handshake timer, not when one hangs up:
// 30 clients that connect and leave without a word shut the TLS port for good,
// and 30 that stay silent hold it up for the whole timeout. Here a connection
// is pending only once it is encrypted, so accepting never stops, and one that
// has not finished its handshake in time is dropped.

#include <QSslConfiguration>
#include <QTcpServer>

#include <chrono>
#include <optional>

class QTcpSocket;

namespace vel::emulator {

// How long a TLS client may take from connecting to a finished handshake.
inline constexpr std::chrono::milliseconds kTlsHandshakeTimeout{5000};

class EmulatorListener final : public QTcpServer {
    Q_OBJECT

public:
    // Plain HTTP without `tls`.
    explicit EmulatorListener(std::optional<QSslConfiguration> tls,
                              std::chrono::milliseconds handshakeTimeout = kTlsHandshakeTimeout,
                              QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Hands a connection ready for HTTP to the server.
    void admit(QTcpSocket *socket);

    std::optional<QSslConfiguration> m_tls;
    std::chrono::milliseconds m_handshakeTimeout;
};

} // namespace vel::emulator
