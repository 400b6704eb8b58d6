// Signs a configuration payload into an envelope, or prints the public half of
// a signing key. The build runs it to make the built-in configuration; the key
// is read from a file outside the source tree and never printed.

#include "config_signing.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: velnoria-config-signer sign KEY.pem KEY_ID PAYLOAD.json OUT.json\n"
                 "       velnoria-config-signer public-key KEY.pem\n");
    return 2;
}

int fail(const QString &message) {
    std::fprintf(stderr, "velnoria-config-signer: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QLatin1String("public-key")) {
            const auto key = vel::signing::SigningKey::fromPemFile(args[1]);
            std::printf("%s\n", key.rawPublicKeyBase64().constData());
            return 0;
        }
        if (args.size() == 5 && args[0] == QLatin1String("sign")) {
            const auto key = vel::signing::SigningKey::fromPemFile(args[1]);
            QFile payload(args[3]);
            if (!payload.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + args[3]);
            const QByteArray envelope = vel::signing::makeEnvelope(key, args[2], payload.readAll());
            QSaveFile out(args[4]);
            if (!out.open(QIODevice::WriteOnly) || out.write(envelope) != envelope.size() || !out.commit())
                return fail(QStringLiteral("cannot write ") + args[4]);
            return 0;
        }
    } catch (const vel::signing::SigningError &error) {
        return fail(QString::fromStdString(error.what()));
    }
    return usage();
}
