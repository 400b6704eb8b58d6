// The service emulator's entry: options in, listeners up, the listening
// addresses on stdout. The test launcher and scripts/run read those lines to
// learn the ports, so they come first and are flushed at once.

#include "emulator_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <optional>

namespace {

// Gives nothing for text that is not a whole number from 0 to 65535: "", "-1" and "80x" fail in
// toUInt, while "65536" parses and is stopped by the range check. 0 is a valid result, so callers
// test the optional, not the number.
std::optional<quint16> parsePort(const QString &text) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // The range check has to come before the cast: 65536 cut to 16 bits would become 0, which asks
    // for a free port.
    if (!ok || value > 65535) return std::nullopt;
    return static_cast<quint16>(value);
}

// Returns the exit code for main to pass on: 2 for a bad command line, against 1 when the server
// fails to start.
int usageError(const QString &message) {
    std::fprintf(stderr, "velnoria-service-emulator: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velnoria-service-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the service's HTTP API and media, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("HTTP port; 0 picks a free one."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption tlsPortOption(QStringLiteral("tls-port"),
                                           QStringLiteral("Also serve over TLS on this port; 0 picks a free one."),
                                           QStringLiteral("N"));
    const QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("TLS certificate (PEM)."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption handshakeOption(
        QStringLiteral("tls-handshake-timeout"),
        QStringLiteral("Drop a TLS client that has not finished its handshake after this many milliseconds."),
        QStringLiteral("MS"), QString::number(vel::emulator::kTlsHandshakeTimeout.count()));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("TLS private key (PEM)."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("State folder; created when missing."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption mediaOption(QStringLiteral("media"), QStringLiteral("Folder of sample media."),
                                         QStringLiteral("DIR"));
    const QCommandLineOption configKeyOption(QStringLiteral("config-key"),
                                             QStringLiteral("Ed25519 private key (PEM) that signs /mN/config.json."),
                                             QStringLiteral("FILE"));
    parser.addOptions(
        {portOption, tlsPortOption, certOption, keyOption, handshakeOption, dataOption, mediaOption, configKeyOption});
    // Ends the process itself on --help or an unknown option, so the checks below see only a
    // command line that parsed.
    parser.process(app);

    vel::emulator::EmulatorServer::Options options;
    const auto port = parsePort(parser.value(portOption));
    if (!port) return usageError(QStringLiteral("--port needs a number from 0 to 65535"));
    options.port = *port;
    // The certificate, key and handshake timeout are read only in this block; without --tls-port
    // they are neither checked nor used.
    if (parser.isSet(tlsPortOption)) {
        options.tlsPort = parsePort(parser.value(tlsPortOption));
        if (!options.tlsPort) return usageError(QStringLiteral("--tls-port needs a number from 0 to 65535"));
        if (!parser.isSet(certOption) || !parser.isSet(keyOption))
            return usageError(QStringLiteral("--tls-port needs --cert and --key"));
        options.certificateFile = parser.value(certOption);
        options.keyFile = parser.value(keyOption);
        bool ok = false;
        // Without the option this reads the default given above, so only a value typed by the user
        // can fail: "0", "-5", "2.5" or one too large for an int.
        const int timeoutMs = parser.value(handshakeOption).toInt(&ok);
        if (!ok || timeoutMs <= 0) return usageError(QStringLiteral("--tls-handshake-timeout needs a positive number"));
        options.tlsHandshakeTimeout = std::chrono::milliseconds(timeoutMs);
    }
    if (!parser.isSet(dataOption)) return usageError(QStringLiteral("--data is required"));
    if (!parser.isSet(mediaOption)) return usageError(QStringLiteral("--media is required"));
    options.dataDir = parser.value(dataOption);
    options.mediaDir = parser.value(mediaOption);
    // Not required, unlike the two folders: without --config-key this is an empty string.
    options.configKeyFile = parser.value(configKeyOption);

    // Declared after app, so it is destroyed before app when main returns.
    vel::emulator::EmulatorServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "velnoria-service-emulator: %s\n", qPrintable(error));
        return 1;
    }
    // The port comes from the server, not from options: with --port 0 the number is known only
    // once start has succeeded.
    std::printf("listening http://127.0.0.1:%u\n", unsigned(server.port()));
    if (server.tlsPort()) std::printf("listening https://127.0.0.1:%u\n", unsigned(*server.tlsPort()));
    // Stdout into a pipe is normally buffered in full and exec() blocks, so without the flush a
    // waiting reader would not see the lines.
    std::fflush(stdout);
    return app.exec();
}
