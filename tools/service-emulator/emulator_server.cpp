/*
 * Brings the emulator up: start checks the folders, loads the signing key if one is set, then
 * opens a plain listener and, on demand, a TLS one, both on the loopback address. Each listener
 * has its own QHttpServer, but the routes of both get the same m_context. The folders and the key
 * go into it before the first makeServer call, since route groups receive it while registering.
 * The first failure ends start with false and a message.
 */
#include "emulator_server.h"

#include "config_signing.h"

#include "core/utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace vel::emulator {
namespace {

bool fail(QString *error, const QString &message) {
    if (error) *error = message;
    return false;
}

// PEM keys do not say their algorithm to QSslKey, so each one is tried.
QSslKey loadPrivateKey(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray pem = file.readAll();
    // QSslKey is null when the algorithm does not fit, so the first key that is not null is taken.
    // An unreadable file also ends as a null key, which start reports.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) return key;
    }
    return {};
}

} // namespace

EmulatorServer::EmulatorServer(Options options) : m_options(std::move(options)) {}

EmulatorServer::~EmulatorServer() = default;

std::unique_ptr<QHttpServer> EmulatorServer::makeServer() {
    auto server = std::make_unique<QHttpServer>();
    registerAllRoutes(*server, m_context);
    return server;
}

quint16 EmulatorServer::listen(QHttpServer &server, quint16 port, std::optional<QSslConfiguration> tls) {
    auto listener = std::make_unique<EmulatorListener>(std::move(tls), m_options.tlsHandshakeTimeout);
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        qCWarning(lcEmulator) << "cannot listen on port" << port << listener->errorString();
        return 0;
    }
    // Read back from the listener because port 0 asks the system for a free one; this must come
    // before release() empties the pointer.
    const quint16 bound = listener->serverPort();
    server.bind(listener.release()); // the server takes it as a child
    return bound;
}

bool EmulatorServer::start(QString *error) {
    if (m_options.dataDir.isEmpty() || !QDir().mkpath(m_options.dataDir))
        return fail(error, QStringLiteral("cannot create the data folder \"%1\"").arg(m_options.dataDir));
    const QFileInfo media(m_options.mediaDir);
    if (m_options.mediaDir.isEmpty() || !media.isDir())
        return fail(error, QStringLiteral("the media folder \"%1\" does not exist").arg(m_options.mediaDir));
    // canonicalFilePath gives an empty string for a path that does not exist, so it comes after
    // both folder checks.
    m_context.dataDir = QFileInfo(m_options.dataDir).canonicalFilePath();
    m_context.mediaDir = media.canonicalFilePath();
    if (!m_options.configKeyFile.isEmpty()) {
        try {
            m_context.configKey = std::make_shared<const signing::SigningKey>(
                signing::SigningKey::fromPemFile(m_options.configKeyFile));
        } catch (const signing::SigningError &e) {
            return fail(error, QString::fromStdString(e.what()));
        }
    }

    m_plain = makeServer();
    m_port = listen(*m_plain, m_options.port, std::nullopt);
    if (m_port == 0) return fail(error, QStringLiteral("cannot listen on 127.0.0.1:%1").arg(m_options.port));

    // Tests whether a port was given, not its value: 0 still turns TLS on, at a port the system
    // picks.
    if (m_options.tlsPort) {
        if (!QSslSocket::supportsSsl()) return fail(error, QStringLiteral("this Qt has no TLS backend"));
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(m_options.certificateFile, QSsl::Pem);
        if (chain.isEmpty())
            return fail(error, QStringLiteral("no certificate in \"%1\"").arg(m_options.certificateFile));
        const QSslKey key = loadPrivateKey(m_options.keyFile);
        if (key.isNull()) return fail(error, QStringLiteral("no private key in \"%1\"").arg(m_options.keyFile));

        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
        m_tls = makeServer();
        const quint16 port = listen(*m_tls, *m_options.tlsPort, tls);
        if (port == 0) return fail(error, QStringLiteral("cannot listen on 127.0.0.1:%1").arg(*m_options.tlsPort));
        m_tlsPort = port;
        // Known only now, after both servers registered their routes, so a group has to read it
        // through the context reference when it answers, not copy it at registration.
        m_context.tlsPort = port;
    }

    qCInfo(lcEmulator) << "serving media from" << m_context.mediaDir << "with state in" << m_context.dataDir;
    return true;
}

} // namespace vel::emulator
