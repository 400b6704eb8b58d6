#pragma once
// Starts the service emulator binary on free ports for one test, and stops it
// again. Every test talks to its own emulator over real sockets on 127.0.0.1.

#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vel::test {

class Emulator {
public:
    struct Options {
        bool tls = false;            // also listen over TLS with the emulator certificate
        QString mediaDir;            // empty: the generated sample media (mediaPath())
        QStringList extraArguments;  // passed after the launcher's own
    };

    Emulator();
    ~Emulator(); // stops the process
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    // Starts with the default options. False with a reason (the emulator's own
    // error output included) when it did not report listening within 15 s.
    bool start(QString *error);
    bool start(const Options &options, QString *error);
    // Terminates, then kills when it does not exit. Safe to call twice.
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    QString baseUrl() const;    // http://127.0.0.1:PORT
    QString tlsBaseUrl() const; // https://127.0.0.1:TLSPORT; empty without TLS
    QString apiBase() const;    // baseUrl() + "/api/v1"
    QString dataDir() const;    // the emulator's state folder, removed with this object
    qint64 processId() const;   // 0 when not running

    // A raw request to the emulator's API at `path` (its test hooks among
    // them), not through the code under test: the answer's body. Fails the
    // process when no answer comes within the real-wait limit.
    QByteArray hook(const QByteArray &verb, const QString &path, const QByteArray &body = QByteArray());

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_dataDir;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
};

// The emulator's certificate (PEM) and key in the keys folder.
QString emulatorCertificatePath();
QString emulatorKeyPath();
// The default configuration plus the emulator certificate as a trusted CA.
QSslConfiguration emulatorSslConfiguration();

} // namespace vel::test
