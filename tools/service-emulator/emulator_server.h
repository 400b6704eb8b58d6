#pragma once
// The emulator's listeners. Both bind 127.0.0.1 only: QTcpServer::listen
// defaults to every interface, and the emulator is never meant to be reachable
// from another machine.

#include "emulator_listener.h"
#include "emulator_routes.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QHttpServer;

namespace vel::emulator {

class EmulatorServer {
public:
    struct Options {
        quint16 port = 0; // 0: any free port
        std::optional<quint16> tlsPort;
        QString certificateFile; // PEM; required with tlsPort
        QString keyFile;         // PEM; required with tlsPort
        std::chrono::milliseconds tlsHandshakeTimeout = kTlsHandshakeTimeout;
        QString dataDir;         // created when missing
        QString mediaDir;        // must exist
        QString configKeyFile;   // Ed25519 PEM key that signs the mirrors' configuration; optional
    };

    explicit EmulatorServer(Options options);
    ~EmulatorServer();
    EmulatorServer(const EmulatorServer &) = delete;
    EmulatorServer &operator=(const EmulatorServer &) = delete;

    // Prepares the folders and listens; false with a reason on any failure.
    bool start(QString *error);

    quint16 port() const { return m_port; }
    std::optional<quint16> tlsPort() const { return m_tlsPort; }

private:
    std::unique_ptr<QHttpServer> makeServer();
    // Binds a listener on 127.0.0.1:`port` to `server`; the port, or 0 on failure.
    quint16 listen(QHttpServer &server, quint16 port, std::optional<QSslConfiguration> tls);

    Options m_options;
    EmulatorContext m_context;
    std::unique_ptr<QHttpServer> m_plain;
    std::unique_ptr<QHttpServer> m_tls; // the same routes, for the TLS listener
    quint16 m_port = 0;
    std::optional<quint16> m_tlsPort;
};

} // namespace vel::emulator
