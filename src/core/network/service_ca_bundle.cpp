/*
 * Gathers the CA certificates for the service and turns them into a PEM file for libmpv. The
 * system store is read through one shared future, used by the preload and by callers that wait.
 * serviceCaCertificates() adds the extra certificates to that list, and mediaCaFileIn() has
 * writeCaBundle() save the result or falls back to the system's own file.
 */
#include "core/network/service_ca_bundle.h"

#include "core/build_config.h"
#include "core/utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSslConfiguration>
#include <QStandardPaths>

#include <future>
#include <mutex>

namespace vel {

QList<QSslCertificate> buildExtraCaCertificates() {
    const QString path = QString::fromUtf8(build::kExtraCaFile);
    if (path.isEmpty()) return {};
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty())
        qCWarning(lcApi).noquote() << "the build's extra CA file" << path << "holds no certificate; it is not trusted";
    return certificates;
}

namespace {

// The mutex guards the creation of the future, not the read. Callers wait on their own copy after
// the lock is released, so a slow read does not hold it.
struct SystemCaRead {
    std::mutex mutex;
    std::shared_future<QList<QSslCertificate>> result;
};

SystemCaRead &systemCaRead() {
    static SystemCaRead read;
    return read;
}

// Deferred: the first caller of get() reads the store in its own thread.
std::shared_future<QList<QSslCertificate>> beginSystemCaRead(std::launch policy) {
    SystemCaRead &read = systemCaRead();
    const std::lock_guard<std::mutex> lock(read.mutex);
    // The first call settles the policy. After a preload, the deferred policy passed by
    // systemCaCertificates() has no effect and get() waits for the worker thread.
    if (!read.result.valid())
        read.result = std::async(policy, [] { return QSslConfiguration::systemCaCertificates(); }).share();
    return read.result;
}

} // namespace

QList<QSslCertificate> systemCaCertificates() {
    return beginSystemCaRead(std::launch::deferred).get();
}

void preloadSystemCaCertificates() {
    // Dropping the returned future does not block here: the copy kept in SystemCaRead still holds
    // the result, and only the last holder of an async future waits for it when destroyed.
    beginSystemCaRead(std::launch::async);
}

QList<QSslCertificate> serviceCaCertificates(const QList<QSslCertificate> &extra) {
    QList<QSslCertificate> all = systemCaCertificates();
    // Starts with the system's certificates and grows with each one added, so repeats within
    // `extra` are dropped too: system A, B with extra B, C, C gives A, B, C.
    QSet<QSslCertificate> seen(all.cbegin(), all.cend());
    for (const QSslCertificate &certificate : extra) {
        if (seen.contains(certificate)) continue;
        seen.insert(certificate);
        all.push_back(certificate);
    }
    return all;
}

QString systemCaBundleFile() {
    // The first path that exists wins; its content is not looked at.
    for (const char *path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                             "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"}) {
        if (QFile::exists(QLatin1String(path))) return QString::fromLatin1(path);
    }
    return {};
}

QString serviceCaBundlePath(const QString &cacheDir) {
    return QDir(cacheDir).filePath(QStringLiteral("tls/service-ca-bundle.pem"));
}

bool writeCaBundle(const QString &path, const QList<QSslCertificate> &certificates, QString *error) {
    const auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // Refused before any file is touched, so that an earlier bundle is not replaced by an empty
    // one.
    if (certificates.isEmpty()) return fail(QStringLiteral("no certificate to write"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot create the folder %1").arg(folder));

    QByteArray pem;
    for (const QSslCertificate &certificate : certificates) pem += certificate.toPem();

    // The data goes to a temporary file that commit() renames to `path`. Every return before that
    // leaves an existing bundle as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    // Set on the temporary file before anything is in it: QSaveFile would
    // otherwise carry over the permissions of a file already there.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return fail(QStringLiteral("cannot make the file private: %1").arg(file.errorString()));
    }
    // A short write counts as a failure too, since a bundle cut off in the middle would lack
    // certificates.
    if (file.write(pem) != pem.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

QString mediaCaFileIn(const QString &cacheDir, const QList<QSslCertificate> &extra) {
    const QString system = systemCaBundleFile();
    if (extra.isEmpty()) return system;
    const QString path = serviceCaBundlePath(cacheDir);
    QString error;
    // With an empty cacheDir the path would be relative to the working directory, so writing is
    // not attempted.
    if (cacheDir.isEmpty()) error = QStringLiteral("no cache folder is known");
    else if (writeCaBundle(path, serviceCaCertificates(extra), &error)) return path;
    qCWarning(lcPlayback).noquote()
        << QStringLiteral("cannot write the CA bundle for https media to %1 (%2): libmpv falls back to the system "
                          "CA file %3 and will refuse servers signed by the build's extra CA")
               .arg(cacheDir.isEmpty() ? QStringLiteral("the cache folder") : path, error,
                    system.isEmpty() ? QStringLiteral("(none found)") : system);
    return system;
}

QString serviceMediaCaFile() {
    // Initialised once, even when several threads call at the same time. A fallback to the
    // system's file is kept as well, so a failed write is not tried again until the next run.
    static const QString file = mediaCaFileIn(QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
                                              buildExtraCaCertificates());
    return file;
}

} // namespace vel
